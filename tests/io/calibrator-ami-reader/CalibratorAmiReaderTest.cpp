// The re-calibration file reader as the analysis uses it: the file's envelope, the
// organizer record's versions, and the answer for each spectrum (lock-mass calibration,
// adaptation to the reference calibrator, or the spectrum's own).
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"

#include "binaryio/BinaryFailure.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace mivo { namespace io { namespace {

namespace fs = boost::filesystem;
using mivo::calibration::ICalibrationTransformatorPtr;
using ::testing::HasSubstr;
using test::AmiBytes;
using test::AmiOrganizer;
using test::amiFile;
using test::logLine;
using test::logOf;
using test::model;

// The Boost path inserter puts the path in double quotes and escapes with an ampersand, so the
// expected messages are built with the same inserter rather than from the plain string.
std::string quoted(const fs::path& p) {
    std::ostringstream s;
    s << p;
    return s.str();
}

// Each test gets its own directory, fake services and unopened reader. Tests fill the services'
// blobs before opening a file, and the reader sees them because both hold the same shared object.
class CalibratorAmiReaderTest : public ::testing::Test {
protected:
    // The reader is constructed from the services pointer, so services has to stay declared above
    // reader: members are initialised in declaration order, whatever the order in this list.
    CalibratorAmiReaderTest() : services(boost::make_shared<test::FakeServices>()), reader(services) {}

    // The file name is fixed, so a test that writes twice reopens the same path with new content.
    // Two files side by side need another helper.
    fs::path write(const std::string& bytes) {
        const fs::path file = dir / "Calibrator.ami";
        test::writeFile(file, bytes);
        return file;
    }

    // Wraps the organizer record in the default envelope, which has file version 2, and passes on
    // the result of the reader. An exception is not caught here and fails the test.
    bool open(const AmiOrganizer& organizer) { return reader.open(write(amiFile(organizer.bytes()))); }

    // Gives the text of the exception from opening these bytes. "no failure" only means that
    // nothing was thrown: a file refused with a plain false gives the same answer, so refusals
    // need a check of the result of open itself.
    std::string openFailure(const std::string& bytes) {
        try {
            reader.open(write(bytes));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    // The transformator is passed on by reference, so a lookup that succeeds may replace the
    // caller's pointer. The bool result is dropped, which makes this helper fit for lookups that
    // are expected to throw.
    std::string lookupFailure(uint64_t spectrum, ICalibrationTransformatorPtr& trafo) {
        try {
            reader.getCalibrator(spectrum, CalibratorAmiReader::Positive, trafo);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    test::TempDir dir;
    // Kept by the fixture as well as the reader, because tests compare returned pointers with the
    // registered models and count the compensations that were recorded.
    boost::shared_ptr<test::FakeServices> services;
    CalibratorAmiReader reader;
};

TEST_F(CalibratorAmiReaderTest, AnswersNothingBeforeAFileWasOpened) {
    // A usable model is passed, so the unopened reader is the only thing wrong with this call.
    ICalibrationTransformatorPtr trafo = model(12);
    EXPECT_EQ("No Calibrator.ami opened.", lookupFailure(0, trafo));
}

TEST_F(CalibratorAmiReaderTest, FilesThatAreNotThereOrNotReadableFilesDoNotOpenAndSayWhy) {
    // The directory exists but nothing has been written to it yet, so the path names no file.
    const fs::path missing = dir / "Calibrator.ami";
    std::string log = logOf([&] { EXPECT_FALSE(reader.open(missing)); });
    EXPECT_THAT(log, HasSubstr(logLine("INFO", "mivo.io.amiReader",
                                       "Specified AMI file '" + quoted(missing) + "' doesn't exist.")));

    // The same path now exists as a directory, which gets past the existence check and reaches the
    // check for a regular file.
    fs::create_directory(missing);
    log = logOf([&] { EXPECT_FALSE(reader.open(missing)); });
    EXPECT_THAT(log, HasSubstr(logLine("INFO", "mivo.io.amiReader",
                                       "'" + quoted(missing) +
                                           "' is not a regular file (expecting name of Calibrator.ami).")));
    fs::remove(missing);

    // A name with a quote and an ampersand shows the library's escaping in the message.
    const fs::path odd = dir / "a\"b&c";
    log = logOf([&] { EXPECT_FALSE(reader.open(odd)); });
    // The name a"b&c is expected as a&"b&&c: an ampersand goes before the quote and before the
    // ampersand itself. The directory part is inserted unescaped, so this holds as long as the
    // temporary path has neither character.
    EXPECT_THAT(log, HasSubstr("Specified AMI file '\"" + (dir.path() / "a&\"b&&c").string() + "\"' doesn't exist."));
}

TEST_F(CalibratorAmiReaderTest, FileVersionsOtherThanTwoAreRefused) {
    // The blob is a valid organizer record, so the file version is all that differs from a file
    // that opens.
    const AmiBytes blob = AmiOrganizer().bytes();
    std::string log = logOf([&] { EXPECT_FALSE(reader.open(write(amiFile(blob, 3)))); });
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", "mivo.io.amiReader", "AMI file version = 3")));
    // An empty file is refused with false and no exception, while a file with only its first four
    // bytes throws, as a later test shows.
    EXPECT_FALSE(reader.open(write(std::string())));
    // Version 1 is not refused with false like version 3 but ends in an exception, so callers of
    // open have to cope with both kinds of refusal.
    EXPECT_EQ("Untested code path.", openFailure(amiFile(blob, 1)));
    ICalibrationTransformatorPtr trafo;
    // None of the three attempts may leave the reader in the opened state.
    EXPECT_EQ("No Calibrator.ami opened.", lookupFailure(0, trafo));
}

TEST_F(CalibratorAmiReaderTest, TheSmallestFileHasThirtyNineBytesAndOpens) {
    // The envelope takes three 32-bit words, 12 bytes, which leaves 27 bytes for the smallest
    // organizer record. The unusual third argument shows that its value does not keep the file
    // from opening.
    const std::string file = amiFile(AmiOrganizer().bytes(), 2, 0xDEADBEEFu);
    ASSERT_EQ(39u, file.size());
    EXPECT_TRUE(reader.open(write(file)));
    ICalibrationTransformatorPtr trafo;
    // With neither lock-mass calibrations nor reference calibrators there is no answer: the result
    // is false and the empty pointer stays empty.
    EXPECT_FALSE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
    EXPECT_FALSE(trafo);
    trafo = model(12);
    // Without lock-mass records there is no range to test the spectrum against, so even a number
    // beyond 32 bits gives false, not the out-of-range exception that a file with records gives.
    EXPECT_FALSE(reader.getCalibrator(123456789012ull, CalibratorAmiReader::Negative, trafo));
    // Bytes after the organizer record are not read.
    EXPECT_TRUE(reader.open(write(amiFile(AmiOrganizer().bytes().raw("trailing bytes")) + "more")));
}

TEST_F(CalibratorAmiReaderTest, BlobsThatEndTooEarlyFailAndLeaveTheReaderUnopened) {
    // A good file is opened first, so the lookups below prove that a failed open also drops the
    // opened state left by an earlier success.
    EXPECT_TRUE(open(AmiOrganizer()));
    const std::string whole = amiFile(AmiOrganizer().bytes());
    // The damages are an empty blob in an intact envelope, a blob without its last byte, a cut
    // inside the 12-byte envelope, and a file that ends after the version word.
    for (const std::string& damaged : {amiFile(AmiBytes()), whole.substr(0, whole.size() - 1),
                                       whole.substr(0, 10), whole.substr(0, 4)}) {
        const std::string failure = openFailure(damaged);
        EXPECT_THAT(failure, HasSubstr("Trying to read ")) << damaged.size();
        ICalibrationTransformatorPtr trafo = model(12);
        EXPECT_EQ("No Calibrator.ami opened.", lookupFailure(0, trafo));
    }
    // The loop checks only the message. Here the exception type and its code are checked as well,
    // since callers can tell a short file from other failures by them.
    try {
        reader.open(write(amiFile(AmiBytes())));
        FAIL();
    } catch (const binaryio::BinaryFailure& e) {
        EXPECT_EQ(binaryio::StreamError::positionOutOfBounds, e.code().value());
    }
}

TEST_F(CalibratorAmiReaderTest, OrganizerVersionsDecideWhichFieldsFollowTheLockMassManager) {
    services->blobs["L0"] = model(12, "lock mass 0");
    // One record covers spectrum 0 only, which makes spectrum 1 the first number out of range in
    // the checks below.
    const AmiBytes lockMass = test::amiLockMassManager(0, {test::amiLockMassCalibration(2, std::string("L0"))});
    struct Case {
        const char* name;
        std::uint16_t minor;
        AmiBytes manager;
        bool useLockMass;
        bool handedOut;
    };
    // The two kinds differ in layout: a single manager holds one byte array, a multi manager a
    // count followed by that many arrays, here 2 with "a" and "bc".
    const AmiBytes single = AmiBytes().head("CSingleCalibratorManager", 1, 1).byteArray("x");
    const AmiBytes multi =
        AmiBytes().head("CMultiCalibratorManager", 0, 5).u32(2).byteArray("a").byteArray("bc");
    // The leading flag tells whether a manager follows and the next word gives its kind, 0 for
    // single and 1 for multi. Kind 7 is followed by no manager bytes and the file still opens.
    // Both 1.0 cases set useLockMass and yet expect no calibration, so the expected false comes
    // from the version.
    const Case cases[] = {
        {"1.0 never uses lock mass", 0, AmiBytes().flag(false), true, false},
        {"1.0 with a single manager", 0, AmiBytes().flag(true).u32(0).append(single), true, false},
        {"1.1 with a multi manager", 1, AmiBytes().flag(true).u32(1).append(multi), true, true},
        {"1.1 with an unknown manager kind", 1, AmiBytes().flag(true).u32(7), true, true},
        {"1.1 without use lock mass", 1, AmiBytes().flag(false), false, false},
        {"1.2 has no manager bytes", 2, AmiBytes().raw("not read"), true, true},
    };
    for (const Case& c : cases) {
        AmiOrganizer organizer;
        organizer.minor = c.minor;
        organizer.lockMass = lockMass;
        organizer.calibratorManager = c.manager;
        organizer.useLockMass = c.useLockMass;
        // One reader opens all the cases in turn, so each open also has to replace what the
        // previous case left behind.
        ASSERT_TRUE(open(organizer)) << c.name;
        // The pointer starts empty, because a lock-mass calibration is handed out without a
        // transformator to start from.
        ICalibrationTransformatorPtr trafo;
        EXPECT_EQ(c.handedOut, reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo)) << c.name;
        // This compares pointers, not contents: the reader hands out the very object that the
        // services made. Where nothing is handed out, the caller's pointer must still be empty.
        EXPECT_EQ(c.handedOut ? services->blobs["L0"] : ICalibrationTransformatorPtr(), trafo) << c.name;
        // The spectrum number is tested against the calibrations whether or not they are used.
        EXPECT_EQ("Spectrum number out of range.", lookupFailure(1, trafo)) << c.name;
    }
    AmiOrganizer unknown;
    unknown.minor = 3;
    EXPECT_EQ("CACException Unsupported VersionNumber 1.3  0", openFailure(amiFile(unknown.bytes())));
}

TEST_F(CalibratorAmiReaderTest, OrganizerLogsItsVersionAndFlag) {
    AmiOrganizer organizer;
    // The list is present but has no entries, and the expected log line shows flag = 1 for it.
    organizer.referenceCalibrators = test::amiReferenceList(3, {});
    const std::string log = logOf([&] { EXPECT_TRUE(open(organizer)); });
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", "mivo.io.amiReader.dataFileCalibrationOrganizer",
                                       "version = 1.2, flag = 1")));
    EXPECT_THAT(log, HasSubstr(logLine("DEBUG", "mivo.io.amiReader.lockMassCalibrationMgr",
                                       " read 0 lock-mass calibrators.")));
}

TEST_F(CalibratorAmiReaderTest, EachSpectrumGetsTheAnswerOfItsSituation) {
    using mivo::calibration::createConstantsFunctionalTOF2;
    using mivo::calibration::createConstantsPhysicalTOF;
    const auto referencePositive = model(12, "positive", createConstantsFunctionalTOF2(1, 2, 3, 0, 0),
                                         createConstantsPhysicalTOF(0.5, 0.25));
    // The negative reference has model 13 and no constants, unlike the positive one with model 12.
    // The bases of model 13 below are therefore compensated, whereas those of models 1 and 12 are
    // adapted through constants.
    const auto referenceNegative = model(13, "negative");
    services->blobs["P"] = referencePositive;
    services->blobs["N"] = referenceNegative;
    services->blobs["L1"] = model(12, "lock mass 1");
    AmiOrganizer organizer;
    // The first argument of an entry is its polarity, 1 for negative and 0 for positive. The
    // negative entry comes first on purpose: the lookup with any polarity has to end at it, and
    // reordering the list would change that case.
    organizer.referenceCalibrators = test::amiReferenceList(
        3, {test::amiReferenceEntry(1, 0, test::amiEmbeddedReference(1, 0, "N")),
            test::amiReferenceEntry(0, 0, test::amiEmbeddedReference(1, 0, "P"))});
    // Only the middle of the three records has a calibration. Spectrum 1 is answered from it,
    // while spectra 0 and 2 are in range but have to go on to the reference calibrators.
    organizer.lockMass = test::amiLockMassManager(
        1, {test::amiLockMassCalibration(3, boost::none), test::amiLockMassCalibration(3, std::string("L1")),
            test::amiLockMassCalibration(3, boost::none)});
    organizer.useLockMass = true;
    ASSERT_TRUE(open(organizer));

    // Both bases have constants that differ from the reference's, 4, 5, 6 against 1, 2, 3 and 7.5,
    // 8.5 against 0.5, 0.25, so the origin of each constant in a result can be told.
    const auto tofBase = model(1, "base", mivo::calibration::createConstantsFunctionalTOF1(4, 5, 6),
                               createConstantsPhysicalTOF(7.5, 8.5));
    const auto tof2Base = model(12, "base", createConstantsFunctionalTOF2(4, 5, 6, 0, 0),
                                createConstantsPhysicalTOF(7.5, 8.5));
    struct Case {
        const char* name;
        uint64_t spectrum;
        CalibratorAmiReader::EPolarity polarity;
        ICalibrationTransformatorPtr base;
        bool result;
        const char* after; // "unchanged", "lock mass 1", "from constants", "compensated"
    };
    // A true result does not promise a new transformator: the ion-trap base comes back unchanged
    // with true, whereas the missing and the undefined model come back unchanged with false.
    const Case cases[] = {
        {"lock-mass calibration handed out", 1, CalibratorAmiReader::Positive, tofBase, true, "lock mass 1"},
        {"no transformator", 0, CalibratorAmiReader::Positive, ICalibrationTransformatorPtr(), false, "unchanged"},
        {"the undefined model", 0, CalibratorAmiReader::Positive, model(5), false, "unchanged"},
        {"adapted to the positive reference", 0, CalibratorAmiReader::Positive, tof2Base, true, "from constants"},
        {"converted, then adapted", 2, CalibratorAmiReader::Positive, tofBase, true, "from constants"},
        {"no conversion from the ion trap", 0, CalibratorAmiReader::Positive, model(2), true, "unchanged"},
        {"compensated to the negative reference", 0, CalibratorAmiReader::Negative, model(13), true, "compensated"},
        {"any polarity takes the first entry", 0, CalibratorAmiReader::AnyPolarity, model(13), true, "compensated"},
    };
    for (const Case& c : cases) {
        // The lookup works on a copy of the pointer, so the table keeps the original for the
        // comparison that follows.
        ICalibrationTransformatorPtr trafo = c.base;
        EXPECT_EQ(c.result, reader.getCalibrator(c.spectrum, c.polarity, trafo)) << c.name;
        // The comparison with the base comes first, so a base that was empty and stays empty
        // counts as "unchanged". "empty" would mean that the reader had cleared a pointer that
        // held a model.
        const std::string after = trafo == c.base ? "unchanged" : trafo ? trafo->ToString() : "empty";
        EXPECT_EQ(c.after, after) << c.name;
    }
    // The adapted model has the reference's functional and the base's physical constants.
    ICalibrationTransformatorPtr trafo = tof2Base;
    reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo);
    // The functional constants must be 1, 2, 3 from the reference, and the physical ones 7.5, 8.5
    // from the base. Mixing up the two sources would still give a model named "from constants", so
    // the name alone is not enough.
    EXPECT_TRUE(trafo->GetFunctionalConstants()->IsEqual(referencePositive->GetFunctionalConstants()));
    EXPECT_TRUE(trafo->GetPhysicalConstants()->IsEqual(tof2Base->GetPhysicalConstants()));
    EXPECT_EQ(referenceNegative, services->compensatedReferences.front());
}

TEST_F(CalibratorAmiReaderTest, TheCompensationToAReferenceIsPreparedOncePerOpenedFile) {
    services->blobs["N"] = model(13, "negative");
    AmiOrganizer organizer;
    organizer.referenceCalibrators =
        test::amiReferenceList(3, {test::amiReferenceEntry(1, 0, test::amiEmbeddedReference(1, 0, "N"))});
    // The counts are running totals over both rounds: one reference and three measured models
    // after the first, two and six after the second. Preparing per lookup would give three
    // references in the first round, and keeping the preparation across files would leave one
    // after the second.
    for (std::size_t opened = 1; opened <= 2; ++opened) {
        ASSERT_TRUE(open(organizer));
        for (uint64_t spectrum = 0; spectrum < 3; ++spectrum) {
            // Each lookup starts from a new base, since the previous one replaced the pointer with
            // the compensated model.
            ICalibrationTransformatorPtr trafo = model(13, "base");
            EXPECT_TRUE(reader.getCalibrator(spectrum, CalibratorAmiReader::Negative, trafo));
            EXPECT_EQ("compensated", trafo->ToString());
        }
        EXPECT_EQ(opened, services->compensatedReferences.size());
        EXPECT_EQ(3 * opened, services->compensatedMeasured.size());
    }
}

// A TOF2 model with constants, which the test factory combines.
ICalibrationTransformatorPtr tof2(const std::string& name) {
    // Every model made here has the same constants, so tests tell an adapted result from its base
    // by the pointer or by the name "from constants", not by the values.
    return model(12, name, mivo::calibration::createConstantsFunctionalTOF2(1, 2, 3, 0, 0),
                 mivo::calibration::createConstantsPhysicalTOF(0.5, 0.25));
}

TEST_F(CalibratorAmiReaderTest, WithoutReferenceCalibratorsOrAMatchingOneNothingIsAdapted) {
    services->blobs["N"] = tof2("negative");
    AmiOrganizer organizer;
    ASSERT_TRUE(open(organizer));
    ICalibrationTransformatorPtr trafo = tof2("base");
    // Keeps the first pointer, because the lookups take trafo by reference. The check after the
    // second lookup covers both failed ones.
    const ICalibrationTransformatorPtr base = trafo;
    EXPECT_FALSE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
    // The only entry is for negative polarity, so a positive lookup finds a list but no match and
    // must not fall back to the other polarity.
    organizer.referenceCalibrators =
        test::amiReferenceList(3, {test::amiReferenceEntry(1, 0, test::amiEmbeddedReference(1, 0, "N"))});
    ASSERT_TRUE(open(organizer));
    EXPECT_FALSE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
    EXPECT_EQ(base, trafo);
    // The same file and base succeed with the matching polarity, which shows that the entry was
    // usable and that polarity alone made the previous lookup fail.
    EXPECT_TRUE(reader.getCalibrator(0, CalibratorAmiReader::Negative, trafo));
    EXPECT_NE(base, trafo);
}

TEST_F(CalibratorAmiReaderTest, ASecondFileKeepsTheReferenceCalibratorsItDoesNotCarry) {
    services->blobs["P"] = tof2("positive");
    AmiOrganizer first;
    first.referenceCalibrators =
        test::amiReferenceList(3, {test::amiReferenceEntry(0, 0, test::amiEmbeddedReference(1, 0, "P"))});
    ASSERT_TRUE(open(first));
    // The second file has no reference list. Opening it must leave the list of the first file in
    // place, so the state of a reader depends on the files it opened before.
    ASSERT_TRUE(open(AmiOrganizer()));
    ICalibrationTransformatorPtr trafo = tof2("base");
    EXPECT_TRUE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
    EXPECT_EQ("from constants", trafo->ToString());
}

TEST(CalibratorAmiReaderDefault, ReadsBlobsThroughTheCalibrationCore) {
    test::TempDir dir;
    AmiOrganizer organizer;
    // The length 4 is given because the bytes include zeros: built from the literal alone, the
    // string would end after its first byte.
    organizer.referenceCalibrators = test::amiReferenceList(
        3, {test::amiReferenceEntry(0, 0, test::amiEmbeddedReference(1, 0, std::string("\x63\x00\x00\x00", 4)))});
    test::writeFile(dir / "Calibrator.ami", amiFile(organizer.bytes()));
    // Made without services, this reader uses its default ones, so the file passes through the
    // real calibration code and not the fakes.
    CalibratorAmiReader reader;
    EXPECT_TRUE(reader.open(dir / "Calibrator.ami"));
    ICalibrationTransformatorPtr trafo;
    // The entry matches the polarity, but there is no transformator to adapt, so the answer is
    // false.
    EXPECT_FALSE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
}

}}} // namespace mivo::io
