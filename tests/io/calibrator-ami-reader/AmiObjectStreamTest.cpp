// The object stream of "Calibrator.ami": record tags by the hashing rule, and the
// transformators embedded in records (blob arrays and reference transformator records).
#include "io/calibrator-ami-reader/AmiObjectStream.h"

#include "binaryio/BinaryFailure.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace mivo { namespace io { namespace {

using mivo::calibration::ICalibrationTransformatorPtr;
using ::testing::HasSubstr;
using test::AmiBytes;
using test::AmiStream;
using test::logLine;
using test::logOf;
using test::model;

// The tests compose records byte by byte with AmiBytes, read them through an AmiStream and check
// the result together with the stream position, since a reader that takes too few or too many
// bytes would misplace all that follows. FakeServices maps blob and text contents to known model
// objects, so a result can be compared by pointer. This first test compares the tag of each record
// kind with the hash of its name, with one fixed exception.
TEST(AmiRecordTags, EveryTagIsTheHashOfItsNameButTheLockMassParameters) {
    for (int i = 0; i < amiRecordCount; ++i) {
        const AmiRecord record = static_cast<AmiRecord>(i);
        const std::uint32_t expected =
            record == AmiRecord::LockMassParameters ? 0xBFA25436u : test::amiMagic(recordName(record));
        EXPECT_EQ(expected, recordTag(record).value()) << recordName(record);
    }
    // Literal values pin the hash itself, so an error shared by recordTag and the test's helper
    // would still show.
    EXPECT_EQ(0xBFA36DF5u, recordTag(AmiRecord::ReferenceCalibrators).value());
    EXPECT_EQ(0xBFA1F2D3u, recordTag(AmiRecord::ReferenceCalibrator).value());
    // The fixed tag is not the hash of this name, yet looking the tag up gives the name back;
    // recomputing the tag from the name would therefore break reading these records.
    EXPECT_NE(0xBFA25436u, binaryio::MagicNumber::computeMagic("CKXMethodMSLockMassRecalibrationParams"));
    EXPECT_EQ("CKXMethodMSLockMassRecalibrationParams", binaryio::MagicNumber::nameOf(0xBFA25436u));
    EXPECT_EQ(17u, std::string(recordName(AmiRecord::StatusContainer)).size());
}

TEST(AmiRecordTags, AWrongTagOrAnUnlistedVersionEndsTheRead) {
    test::FakeServices services;
    // The names differ only in the final s, and that is enough for another tag and a refused
    // record.
    AmiStream wrongTag(AmiBytes().head("CReferenceCalibrator", 0, 3), services);
    EXPECT_THROW(readRecordHead(wrongTag.in, AmiRecord::ReferenceCalibrators), binaryio::BinaryFailure);
    try {
        // 0.4 is newer than both listed versions and is still refused: a version must be accepted
        // explicitly.
        acceptVersions(binaryio::VersionNumber(0, 4), {binaryio::VersionNumber(0, 1), binaryio::VersionNumber(0, 3)});
        FAIL();
    } catch (const UnsupportedVersionError& e) {
        EXPECT_STREQ("CACException Unsupported VersionNumber 0.4  0", e.what());
    }
    // Without a version the text has the same frame, so the prefix and the trailing zero belong to
    // the exception and not to the message passed in.
    EXPECT_STREQ("CACException text  0", CACException("text").what());
}

TEST(AmiEmbeddedTransformators, BlobArraysThatDoNotDeserializeLeaveTheTargetAsItWas) {
    test::FakeServices services;
    services.blobs["R"] = model(12, "R");
    const ICalibrationTransformatorPtr before = model(1, "before");
    struct Case {
        std::string blob;
        ICalibrationTransformatorPtr after;
    };
    // Two kinds of failure differ: "bad" keeps the previous target, whereas "unknown" replaces it
    // with an empty pointer.
    for (const Case& c : {Case{"R", services.blobs["R"]}, Case{"bad", before}, Case{"unknown", ICalibrationTransformatorPtr()}}) {
        // The extra byte 0x55 lies behind the array and must remain unread.
        AmiStream s(AmiBytes().byteArray(c.blob).u8(0x55), services);
        ICalibrationTransformatorPtr out = before;
        ExtractCalibratorFromBlobArray(s.in, out);
        EXPECT_EQ(c.after, out) << c.blob;
        // Eight bytes come before the content, so "bad" ends at 8 + 3 = 11, even though it yields
        // no transformator.
        EXPECT_EQ(8u + c.blob.size(), s.position()) << c.blob;
    }
}

TEST(AmiEmbeddedTransformators, ReferenceTransformatorsByVersion) {
    test::FakeServices services;
    services.blobs["B"] = model(12, "B");
    services.texts["T"] = model(13, "T");
    const std::string logger = "mivo.io.amiReader.deserializeReferenceCalibrator";
    const std::string failed = "Failed to deserialize reference transformator. calibration-core exception: ";
    const std::string assuming = " - assuming this is because we were trying to deserialize an undefined (5) "
                                 "transformator which is not needed anyway.";
    const ICalibrationTransformatorPtr before = model(1, "before");
    struct Case {
        const char* name;
        AmiBytes record;
        bool result;
        ICalibrationTransformatorPtr after;
        std::string logged;
    };
    // The return value does not tell whether the target changed: a bad blob in version 1.0 returns
    // true and keeps the old target, while a bad text in 0.2 returns false and clears it. Version
    // 1.1 returns false and also keeps the old target.
    const Case cases[] = {
        {"1.1 reads nothing more", AmiBytes().head("ReferenceCalibrator", 1, 1), false, before, "version = 1.1"},
        {"1.0 with a blob", test::amiEmbeddedReference(1, 0, "B"), true, services.blobs["B"], "version = 1.0"},
        {"1.0 with a bad blob", test::amiEmbeddedReference(1, 0, "bad"), true, before, "version = 1.0"},
        {"0.2 with a text", test::amiEmbeddedReference(0, 2, "T"), true, services.texts["T"], "version = 0.2"},
        {"0.2 with a bad text", test::amiEmbeddedReference(0, 2, "bad"), false, nullptr,
         failed + "text refused" + assuming},
        {"0.1 is not read", AmiBytes().head("ReferenceCalibrator", 0, 1), false, nullptr,
         failed + "Untested code path." + assuming},
        {"0.0 holds nothing", AmiBytes().head("ReferenceCalibrator", 0, 0), false, nullptr, "version = 0.0"},
    };
    for (const Case& c : cases) {
        // The marker byte goes onto a copy, so the size of c.record remains the expected end
        // position below.
        AmiStream s(AmiBytes(c.record).u8(0x55), services);
        ICalibrationTransformatorPtr out = before;
        // Starting from the opposite of the expected value, the comparison can only succeed if the
        // call really delivered a result.
        bool result = !c.result;
        const std::string log = logOf([&] { result = DeserializeReferenceCalibrator(s.in, out); });
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_EQ(c.after, out) << c.name;
        // Holds for the failing cases too: a record whose transformator is refused is still
        // consumed to its end, so reading can go on behind it.
        EXPECT_EQ(c.record.bytes.size(), s.position()) << c.name;
        EXPECT_THAT(log, HasSubstr(logLine("DEBUG", logger, c.logged))) << c.name;
    }
    AmiStream text(test::amiEmbeddedReference(0, 2, "T"), services);
    ICalibrationTransformatorPtr out;
    EXPECT_THAT(logOf([&] { DeserializeReferenceCalibrator(text.in, out); }),
                HasSubstr(logLine("TRACE", logger, "trying to deserialize: T")));
}

TEST(AmiEmbeddedTransformators, ReferenceTransformatorsThatCannotBeReadEndTheRead) {
    test::FakeServices services;
    ICalibrationTransformatorPtr out;
    // Version 0.5 lies between the handled 0.2 and 1.0. Its exception reaches the caller, whereas
    // the one for version 0.1 is logged and turned into false.
    AmiStream between(AmiBytes().head("ReferenceCalibrator", 0, 5), services);
    try {
        DeserializeReferenceCalibrator(between.in, out);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Shouldn't happen.", e.what());
    }
    // A text record cut short leaves no position to read on from.
    AmiBytes cut = test::amiEmbeddedReference(0, 2, "a longer text");
    // Dropping the last three bytes makes the text end early. This failure must not be swallowed
    // like a refused text.
    cut.bytes.resize(cut.bytes.size() - 3);
    AmiStream truncated(cut, services);
    EXPECT_THROW(DeserializeReferenceCalibrator(truncated.in, out), binaryio::BinaryFailure);
    // Record tag and version are right here; only the tag of the text inside is wrong, and that
    // ends the read as well.
    AmiStream wrongTextTag(AmiBytes().head("ReferenceCalibrator", 0, 2).u32(0x12345678u).u32(0), services);
    EXPECT_THROW(DeserializeReferenceCalibrator(wrongTextTag.in, out), binaryio::BinaryFailure);
}

TEST(AmiEmbeddedTransformators, TransformatorTextsInRecordsAreNotRead) {
    test::FakeServices services;
    ICalibrationTransformatorPtr out;
    AmiStream s(AmiBytes().text("V3.0CCalibrator 1"), services);
    EXPECT_THROW(ExtractFromStream(s.in, out), std::runtime_error);
    // The exception comes after the text has been consumed, so the stream stands at the end of it.
    EXPECT_EQ(s.bytes.size(), s.position());
    std::istringstream text("V3.0CCalibrator 1");
    try {
        extractFromTextStream(text, out);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Untested code path.", e.what());
    }
    std::string rest;
    text >> rest;
    // Only the first word was taken before the exception, which leaves the 1 in the stream.
    EXPECT_EQ("1", rest);
}

TEST(AmiTexts, BothTextFormsAndTheEmptyText) {
    test::FakeServices services;
    // Three texts in a row make a miscounted length or terminator visible, because it would shift
    // the start of the next text.
    AmiStream s(AmiBytes().text("").stdText("plain").text("terminated"), services);
    // The first string starts non-empty, so the test notices if reading an empty text leaves the
    // old content in place.
    std::string a = "x", b, c;
    s.in >> a >> b >> c;
    EXPECT_EQ("", a);
    EXPECT_EQ("plain", b);
    EXPECT_EQ("terminated", c);
    EXPECT_EQ(s.bytes.size(), s.position());
}

}}} // namespace mivo::io
