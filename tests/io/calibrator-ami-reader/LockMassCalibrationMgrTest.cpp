// Lock-mass records: the manager and its per-spectrum calibrations by version, the
// method's parameters and reference mass lists, and the calibrator managers of old files.
#include "io/calibrator-ami-reader/LockMassCalibrationMgr.h"

#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace mivo { namespace io { namespace {

using mivo::calibration::ICalibrationTransformatorPtr;
using ::testing::HasSubstr;
using test::AmiBytes;
using test::AmiStream;
using test::failureOf;
using test::amiLockMassCalibration;
using test::amiLockMassManager;
using test::logLine;
using test::logOf;

// The records are read directly from a stream here, without the file envelope or the organizer
// around them, so a failure points to a single record type.
class LockMassTest : public ::testing::Test {
protected:
    // "L" is the only key registered, so the other blob names used below stand for blobs that give
    // no model.
    LockMassTest() { services.blobs["L"] = test::model(12, "L"); }

    // The calibration a record leaves, or the failure, and the bytes it consumed.
    std::string calibrationOf(const AmiBytes& record, std::uint64_t* consumed = nullptr) {
        // The extra bytes keep the record from ending with the stream. Reading too far then shows
        // up in the consumed count and not as an exception. The record is copied first because it
        // is a const reference and raw appends to it.
        AmiStream s(AmiBytes(record).raw("rest"), services);
        CLockMassCalibrationMgr::CCalibrationData data;
        // Starting from a named model separates three outcomes: "before" for a calibration left
        // alone, "empty" for one that was cleared, and another name for one that was replaced.
        data.calibration = test::model(1, "before");
        try {
            data.ExtractFromBlob(s.in);
        } catch (const std::exception& e) {
            // On a failure consumed is not written, so the caller's value stays as it was.
            return e.what();
        }
        if (consumed)
            *consumed = s.position();
        return data.calibration ? data.calibration->ToString() : "empty";
    }

    test::FakeServices services;
};

TEST_F(LockMassTest, CalibrationRecordsByVersion) {
    struct Case {
        const char* name;
        AmiBytes record;
        std::string result;
    };
    const boost::optional<std::string> none;
    // The same bad blob has two results: with 1.1 its exception gets out and ends the reading,
    // with 1.2 it is absorbed and the spectrum just has no calibration. Version 1.0 without a
    // calibration does not touch the field at all.
    const Case cases[] = {
        {"1.0 without calibration", amiLockMassCalibration(0, none), "before"},
        {"1.0 with a text", amiLockMassCalibration(0, std::string("V3.0CCalibrator 12")), "Untested code path."},
        {"1.1 with a blob", amiLockMassCalibration(1, std::string("L")), "L"},
        {"1.1 with a bad blob", amiLockMassCalibration(1, std::string("bad")), "blob refused"},
        {"1.2 with a bad blob", amiLockMassCalibration(2, std::string("bad")), "empty"},
        {"1.2 with an unknown blob", amiLockMassCalibration(2, std::string("?")), "empty"},
        {"1.2 with a status", amiLockMassCalibration(2, std::string("L"), test::amiStatus(1, 3)), "L"},
        {"1.2 with an unread status", amiLockMassCalibration(2, std::string("L"), test::amiStatus(1, 0)),
         "Untested code path."},
        {"1.3 with a blob", amiLockMassCalibration(3, std::string("L")), "L"},
        {"1.4", AmiBytes().head("CLockMassCalibrationMgr::CCalibrationData", 1, 4).u32(0),
         "CACException Unsupported VersionNumber 1.4  0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, calibrationOf(c.record)) << c.name;

    std::uint64_t consumed = 0;
    // Only the byte count matters in these two calls. Without a calibration a 1.2 record takes 16
    // bytes and a 1.3 record 12, so reading one by the other's rules would shift whatever follows
    // by four bytes.
    calibrationOf(amiLockMassCalibration(2, none), &consumed);
    EXPECT_EQ(16u, consumed);
    calibrationOf(amiLockMassCalibration(3, none), &consumed);
    EXPECT_EQ(12u, consumed);
}

TEST_F(LockMassTest, TheManagerHandsOutOneCalibrationPerSpectrum) {
    AmiStream s(amiLockMassManager(1,
                                   {amiLockMassCalibration(3, std::string("L")), amiLockMassCalibration(3, boost::none)},
                                   test::amiLockMassParameters(1, 0), test::amiStatusContainer({test::amiStatus(1, 1)})),
                services);
    CLockMassCalibrationMgr manager;
    EXPECT_FALSE(manager.HasCalibrations());
    const std::string log = logOf([&] { manager.ExtractFromBlob(s.in); });
    // The optional parameters and the status container come with the records, and the stream must
    // end exactly after them. A manager that stopped early would leave the organizer's next field
    // misplaced.
    EXPECT_EQ(s.bytes.size(), s.position());
    EXPECT_TRUE(manager.HasCalibrations());
    EXPECT_EQ(services.blobs["L"], manager.GetCalibrationPtr(0));
    // A spectrum in range but without a calibration gives an empty pointer, not an exception, so
    // callers have to test the pointer.
    EXPECT_FALSE(manager.GetCalibrationPtr(1));
    // 2 is the first index past the two records. The other number, 4294967296, would become 0 if
    // it were cut to 32 bits and would then wrongly find the first record.
    for (const std::uint64_t outside : {std::uint64_t{2}, std::uint64_t{1} << 32}) {
        try {
            manager.GetCalibrationPtr(outside);
            FAIL() << outside;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ("Spectrum number out of range.", e.what());
        }
    }
    const std::string logger = "mivo.io.amiReader.lockMassCalibrationMgr";
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", logger, " version = 1.1")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", logger, " read 2 lock-mass calibrators.")));

    // A manager without records has no calibrations, also after having had some.
    AmiStream none(amiLockMassManager(0), services);
    // The same manager object is read again, so its old records must be discarded even though the
    // new stream brings none to replace them.
    manager.ExtractFromBlob(none.in);
    EXPECT_FALSE(manager.HasCalibrations());
    EXPECT_EQ("CACException Unsupported VersionNumber 1.2  0",
              failureOf(AmiBytes().head("CLockMassCalibrationMgr", 1, 2), services,
                        [](AmiObjectStream& in) { CLockMassCalibrationMgr().ExtractFromBlob(in); }));
}

TEST_F(LockMassTest, ParametersByVersion) {
    struct Case {
        std::uint16_t major, minor;
        double secondValue;
    };
    // Versions 0.1 and 0.2 end with 100.0 for the second value, 0.3 and 1.0 with 250.0. The
    // position check makes sure that each version still consumes its whole record.
    for (const Case& c : {Case{0, 1, 100.0}, Case{0, 2, 100.0}, Case{0, 3, 250.0}, Case{1, 0, 250.0}}) {
        AmiStream s(test::amiLockMassParameters(c.major, c.minor), services);
        CKXMethodMSLockMassRecalibrationParams parameters;
        parameters.ExtractFromBlob(s.in);
        EXPECT_EQ(s.bytes.size(), s.position()) << c.minor;
        EXPECT_EQ(0.5, parameters.firstValue);
        EXPECT_EQ(c.secondValue, parameters.secondValue) << c.minor;
        // Reading is what turns set to true. A list that was only constructed has it false, as the
        // defaults at the end show.
        EXPECT_TRUE(parameters.firstMassList.set);
        EXPECT_TRUE(parameters.secondMassList.set);
        EXPECT_EQ("first", parameters.firstMassList.firstText);
        ASSERT_EQ(1u, parameters.firstMassList.entries.size());
        EXPECT_EQ("note 0", parameters.firstMassList.entries[0].text);
    }
    // 0.4 is refused although the higher 1.0 is accepted, so a check against an upper limit alone
    // would not be enough. This record starts with a numeric tag where most others are given a
    // name.
    EXPECT_EQ("CACException Unsupported VersionNumber 0.4  0",
              failureOf(AmiBytes().tag(0xBFA25436u).version(0, 4), services, [](AmiObjectStream& in) {
                  CKXMethodMSLockMassRecalibrationParams().ExtractFromBlob(in);
              }));
    const CReferenceMassList defaults;
    EXPECT_EQ("ESI", defaults.firstText);
    EXPECT_EQ("<not set>", defaults.secondText);
    EXPECT_FALSE(defaults.set);
}

TEST_F(LockMassTest, ReferenceMassListsByVersion) {
    AmiStream old(test::amiReferenceMassList(0, 1, 2), services);
    CReferenceMassList list;
    list.ExtractFromBlob(old.in);
    EXPECT_EQ(old.bytes.size(), old.position());
    // Entries are counted from 0, so index 1 is the last of the two and has "mass 1", 101.0 and 1.
    // Its text is empty in version 0.1, whereas the list inside the parameters has "note 0".
    ASSERT_EQ(2u, list.entries.size());
    EXPECT_EQ("mass 1", list.entries[1].name);
    EXPECT_EQ(101.0, list.entries[1].mass);
    EXPECT_EQ(1u, list.entries[1].word);
    EXPECT_EQ("", list.entries[1].text);
    const auto readList = [](AmiObjectStream& in) { CReferenceMassList().ExtractFromBlob(in); };
    // The count is signed in the record. -1 has to be refused as negative before it is used as a
    // size, where it would turn into a huge number.
    EXPECT_THAT(failureOf(AmiBytes().head("CReferenceMassList", 1, 0).text("a").text("b").i32(-1), services, readList),
                HasSubstr("negative"));
    // 0.2 lies between the accepted versions 0.1 and 1.0 and is refused all the same.
    EXPECT_EQ("CACException Unsupported VersionNumber 0.2  0",
              failureOf(AmiBytes().head("CReferenceMassList", 0, 2), services, readList));
}

TEST_F(LockMassTest, CalibratorManagersAcceptVersionsUpToOneOne) {
    // Each call reads into a new manager, so no case depends on what an earlier one left.
    const auto single = [](AmiObjectStream& in) { CSingleCalibratorManager().ExtractFromBlobClean(in); };
    const auto multi = [](AmiObjectStream& in) { CMultiCalibratorManager().ExtractFromBlobClean(in); };
    EXPECT_EQ("no failure", failureOf(AmiBytes().head("CMultiCalibratorManager", 0, 5).u32(1).byteArray("x"),
                                      services, multi));
    // An array of length zero is a valid content for a single manager.
    EXPECT_EQ("no failure", failureOf(AmiBytes().head("CSingleCalibratorManager", 1, 1).byteArray(""), services, single));
    EXPECT_EQ("CACException Unsupported VersionNumber 1.2  0",
              failureOf(AmiBytes().head("CMultiCalibratorManager", 1, 2), services, multi));
    // Here the minor number is 0 and the major one is too high, so both parts of the version have
    // to be compared.
    EXPECT_EQ("CACException Unsupported VersionNumber 2.0  0",
              failureOf(AmiBytes().head("CSingleCalibratorManager", 2, 0), services, single));
    // The kind follows from the type alone and can be asked before anything has been read.
    EXPECT_FALSE(CSingleCalibratorManager().IsMultiCalibrator());
    EXPECT_TRUE(CMultiCalibratorManager().IsMultiCalibrator());
}

}}} // namespace mivo::io
