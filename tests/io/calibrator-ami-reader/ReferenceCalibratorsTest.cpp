// Reference calibrators: the list record with its clean-up pass and DEBUG lines, the
// entry versions, the lookup by polarity and taking over another list.
#include "io/calibrator-ami-reader/ReferenceCalibrators.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

namespace mivo { namespace io { namespace {

using mivo::calibration::ICalibrationTransformatorPtr;
using ::testing::HasSubstr;
using test::AmiBytes;
using test::AmiStream;
using test::amiEmbeddedReference;
using test::amiReferenceEntry;
using test::amiReferenceList;
using test::logLine;
using test::logOf;
using test::model;

// The list and its entries log under names that differ only in the final s, so a DEBUG expectation
// with the wrong one would look for a line of the other class.
const std::string listLogger = "mivo.io.amiReader.referenceCalibrators";
const std::string entryLogger = "mivo.io.amiReader.referenceCalibrator";

// Each test gets its own empty list, but within one test several calls of read() go to the same
// list. That is how the tests show what a second extraction replaces and what it leaves alone.
class ReferenceCalibratorsTest : public ::testing::Test {
protected:
    // An entry refers to its calibrator by blob name, so only names registered here, or added
    // later by a test, can be resolved.
    ReferenceCalibratorsTest() {
        services.blobs["A"] = model(12, "A");
        services.blobs["B"] = model(12, "B");
        services.blobs["C"] = model(12, "C");
    }

    // The MS/MS type comes last here so that it can be left out, whereas amiReferenceEntry takes
    // it as its second argument. Swapping the two would still compile.
    AmiBytes entry(std::uint32_t polarity, const std::string& blob, std::uint32_t msmstype = 0) {
        return amiReferenceEntry(polarity, msmstype, amiEmbeddedReference(1, 0, blob));
    }

    std::string read(const AmiBytes& record) {
        // Extra text follows the record, so the position check below fails if the extraction reads
        // beyond the record as well as when it stops short. The text goes onto a copy, which keeps
        // record.bytes.size() the length of the record alone.
        AmiStream s(AmiBytes(record).raw("after"), services);
        const std::string log = logOf([&] { list.ExtractFromBlob(s.in); });
        EXPECT_EQ(record.bytes.size(), s.position());
        return log;
    }

    // Gives the text of the exception as a plain value. A missing exception becomes "no failure",
    // which then shows up in the comparison of the caller.
    std::string failure(const AmiBytes& record) {
        AmiStream s(record, services);
        try {
            list.ExtractFromBlob(s.in);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    // Dereferences the calibrator of each entry, so it may be used only while no entry lacks one,
    // as is the case after the clean-up pass.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const CReferenceCalibrator& e : list.entries())
            result.push_back(e.calibrator->ToString());
        return result;
    }

    test::FakeServices services;
    CReferenceCalibrators list;
};

TEST_F(ReferenceCalibratorsTest, EntriesOfAnyPolarityOrWithoutCalibratorAreDroppedAfterReading) {
    // Five entries are read and two remain: the first has polarity 2 (any), the third embeds a
    // head only, the fourth names a blob that is not registered. Dropped entries must still be
    // read to their end, otherwise the ones behind them would be read from the wrong position.
    const std::string log = read(amiReferenceList(
        3, {entry(2, "A"), entry(1, "B", 7), amiReferenceEntry(0, 0, AmiBytes().head("ReferenceCalibrator", 1, 1)),
            entry(0, "unknown"), entry(1, "C", 3)}));
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), names());
    // The MS/MS type has to move together with its calibrator when entries before it are removed:
    // C was fifth and is now at index 1, still with type 3.
    EXPECT_EQ(3u, list.entries()[1].msmstype);
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", listLogger, "version = 0.3")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", listLogger, "read 5 reference calibrators.")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", listLogger, "after cleanup: 2 reference calibrators.")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", entryLogger, "version = 0.3")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", entryLogger, " polarity = 1, msmstype = 7")));
    EXPECT_TRUE(list.IsEnabled());
}

TEST_F(ReferenceCalibratorsTest, FindTakesTheFirstEntryOfThePolarity) {
    // A and B share polarity 1, so only their order decides which of them is found.
    read(amiReferenceList(3, {entry(1, "A", 1), entry(1, "B", 2), entry(0, "C")}));
    struct Case {
        EPolarity asked;
        const char* found;
    };
    for (const Case& c : {Case{NEGATIVE_POLARITY, "A"}, Case{POSITIVE_POLARITY, "C"}, Case{ANY_POLARITY, "A"},
                          Case{EPolarity(3), nullptr}}) {
        // The pointer starts as a non-null dummy that is never dereferenced. A failed lookup must
        // therefore reset it to null itself to pass the check below.
        const ICalibrationTransformatorPtr* found = reinterpret_cast<const ICalibrationTransformatorPtr*>(1);
        // The lookup asks for MS/MS type 2, which only B has, and still expects A for the negative
        // polarity: the type plays no part in the choice.
        EXPECT_EQ(c.found != nullptr, list.Find(c.asked, CMSMSInfo::EMSMSType(2), found)) << c.asked;
        if (c.found) {
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(c.found, (*found)->ToString());
            // The result points at the calibrator inside the list, not at a copy, so it is usable
            // only as long as that entry stays where it is. A was stored at index 0, C at index 2.
            EXPECT_EQ(&list.entries()[c.found[0] == 'A' ? 0 : 2].calibrator, found);
        } else {
            EXPECT_EQ(nullptr, found);
        }
    }
    // An entry added with any polarity answers every question.
    CReferenceCalibrators added;
    // Add keeps an entry of any polarity, which the clean-up pass after reading would have
    // dropped.
    added.Add(ANY_POLARITY, CMSMSInfo::EMSMSType(0), services.blobs["C"]);
    const ICalibrationTransformatorPtr* found = nullptr;
    EXPECT_TRUE(added.Find(NEGATIVE_POLARITY, CMSMSInfo::EMSMSType(0), found));
    EXPECT_EQ(services.blobs["C"], *found);
}

TEST_F(ReferenceCalibratorsTest, AListWithoutEntriesFindsNothing) {
    // Both counting lines are expected even though there is nothing to read or to drop.
    const std::string log = read(amiReferenceList(1, {}));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", listLogger, "read 0 reference calibrators.")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", listLogger, "after cleanup: 0 reference calibrators.")));
    const ICalibrationTransformatorPtr* found = nullptr;
    EXPECT_FALSE(list.Find(ANY_POLARITY, CMSMSInfo::EMSMSType(0), found));
}

TEST_F(ReferenceCalibratorsTest, OlderListsRefuseTOF2ReferencesCompensatedAtOneSensor) {
    // The two models differ in the number of temperatures and coefficients: "one" holds a single
    // pair, "two" holds two.
    services.blobs["one"] = model(13, "one", mivo::calibration::createConstantsFunctionalTOF2TemperatureCompensation(
                                                   0, 1, 0, 0, 0, {25.0}, {1.0}, {}));
    services.blobs["two"] = model(13, "two", mivo::calibration::createConstantsFunctionalTOF2TemperatureCompensation(
                                                   0, 1, 0, 0, 0, {25.0, 30.0}, {1.0, 2.0}, {}));
    const std::string problematic = "CReferenceCalibrators::ExtractFromBlob: this AMI contains problematic information.";
    EXPECT_EQ(problematic, failure(amiReferenceList(2, {entry(0, "one")})));
    // The refused reference stands behind an entry that is dropped, so the check must not stop at
    // the first entry.
    EXPECT_EQ(problematic, failure(amiReferenceList(1, {entry(2, "A"), entry(1, "one")})));
    // The same reference "one" is no obstacle here because its polarity 2 removes it from the
    // list. Only entries that survive the clean-up are refused.
    read(amiReferenceList(2, {entry(0, "two"), entry(2, "one")}));
    EXPECT_EQ((std::vector<std::string>{"two"}), names());
    // From list version 0.3 on the reference is accepted. The result holds "one" alone, so a new
    // extraction replaces the entries of the previous one.
    read(amiReferenceList(3, {entry(0, "one")}));
    EXPECT_EQ((std::vector<std::string>{"one"}), names());
}

TEST_F(ReferenceCalibratorsTest, VersionsOfTheListAndItsEntries) {
    // List version 0.4 and entry version 1.0 lie just beyond the 0.3 that the other tests read,
    // and both give the same kind of message.
    EXPECT_EQ("CACException Unsupported VersionNumber 0.4  0", failure(AmiBytes().head("CReferenceCalibrators", 0, 4)));
    EXPECT_EQ("CACException Unsupported VersionNumber 1.0  0",
              failure(amiReferenceList(3, {AmiBytes().head("ReferenceCalibrator", 1, 0)})));
    EXPECT_EQ("Untested code path.",
              failure(amiReferenceList(3, {AmiBytes().head("ReferenceCalibrator", 0, 1).u32(0).u32(0).text("t")})));
    EXPECT_EQ("Untested code path.",
              failure(amiReferenceList(3, {AmiBytes().head("ReferenceCalibrator", 0, 2).u32(0).u32(0).byteArray("b")})));
    // From 0.2 the list ends with its status records, which replace the old ones.
    read(amiReferenceList(2, {entry(0, "A")}, test::amiStatusContainer({test::amiStatus(1, 3)})));
    ASSERT_EQ(1u, list.GetCalibrationStatusData().records().size());
    EXPECT_EQ("spectrum id", list.GetCalibrationStatusData().records()[0].spectrumId);
    // A list of version 0.1 carries no status records, so the one read before stays in place and
    // the count is still 1.
    read(amiReferenceList(1, {entry(0, "A")}));
    EXPECT_EQ(1u, list.GetCalibrationStatusData().records().size());
}

TEST_F(ReferenceCalibratorsTest, OnlyAnEmptyListTakesOverAnother) {
    CReferenceCalibrators one;
    one.Add(POSITIVE_POLARITY, CMSMSInfo::EMSMSType(0), services.blobs["A"]);
    // Taking over an empty list succeeds and leaves this one empty, which is why the next call can
    // still succeed.
    EXPECT_TRUE(list.Append(CReferenceCalibrators()));
    EXPECT_TRUE(list.Append(one));
    EXPECT_EQ((std::vector<std::string>{"A"}), names());
    try {
        // The list now holds A, so even the same source is refused, by an exception and not by a
        // false return.
        list.Append(one);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("for trap analyses scan modi have to be considered.", e.what());
    }
    struct Other : CReferenceCalibrators {};
    // Implements the interface without deriving from CReferenceCalibrators. It claims to be empty,
    // yet Append still throws, so the type of the source counts and not just its contents.
    struct Foreign : IReferenceCalibrators {
        void Add(const EPolarity&, const CMSMSInfo::EMSMSType&, const ICalibrationTransformatorPtr&) override {}
        bool Find(const EPolarity&, const CMSMSInfo::EMSMSType&, const ICalibrationTransformatorPtr*&) const override {
            return false;
        }
        bool Append(const IReferenceCalibrators&) override { return false; }
        bool IsEnabled() const override { return true; }
        void SetEnabled(bool) override {}
        void ExtractFromBlob(AmiObjectStream&) override {}
        bool IsEmpty() const override { return true; }
        const CCalibrationContainer& GetCalibrationStatusData() const override { return data; }
        CCalibrationContainer& GetCalibrationStatusData() override { return data; }
        CCalibrationContainer data;
    };
    EXPECT_THROW(CReferenceCalibrators().Append(Foreign()), std::bad_cast);
    // A class derived from CReferenceCalibrators passes the cast that Foreign fails.
    EXPECT_TRUE(CReferenceCalibrators().Append(Other()));
}

}}} // namespace mivo::io
