// Status records: what each version carries and stores, where reading stops for the
// versions whose payload is not read, and the records nested in them.
#include "io/calibrator-ami-reader/CalibrationStatus.h"

#include "binaryio/BinaryFailure.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mivo { namespace io { namespace {

using ::testing::HasSubstr;
using test::AmiBytes;
using test::AmiStream;
using test::failureOf;
using test::logLine;
using test::logOf;

// Expected lines are built by logLine as level, this logger name and text, so a match fails if
// another logger writes the line.
const std::string statusLogger = "mivo.io.amiReader.calibrationStatus";

TEST(CalibrationStatus, ReadableVersionsStoreTheirFieldsAndConsumeExactlyTheirBytes) {
    test::FakeServices services;
    services.blobs[""] = test::model(12, "never");
    for (std::uint16_t minor : {1, 2, 3}) {
        const AmiBytes record = test::amiStatus(1, minor);
        // The four bytes of "rest" follow the record, so a reader that ran to the end of the
        // stream instead of the end of the record would leave position() larger than
        // record.bytes.size().
        AmiStream s(AmiBytes(record).raw("rest"), services);
        CCalibrationStatus status;
        // Called without a failure pointer, logOf rethrows, so an exception while reading a
        // supported version fails the test instead of passing as log text.
        const std::string log = logOf([&] { status.ExtractFromBlob(s.in); });
        EXPECT_EQ(record.bytes.size(), s.position()) << minor;
        EXPECT_EQ(7u, status.firstWord);
        EXPECT_EQ("description", status.description);
        EXPECT_EQ("spectrum description", status.spectrumDescription);
        EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3}), status.words);
        EXPECT_EQ(3u, status.thirdWord);
        EXPECT_EQ("further", status.furtherText);
        EXPECT_EQ(1u, status.polarity);
        EXPECT_EQ(2u, status.msmsType);
        ASSERT_EQ(1u, status.calibrationData.size());
        EXPECT_EQ(9.0, status.calibrationData[0].i);
        EXPECT_EQ((std::vector<double>{5.0, 6.0}), status.qualityCheck.v);
        EXPECT_EQ(3.0, status.qualityCheck.r);
        // Only 1.3 carries the two ids. For 1.1 and 1.2 the fields must stay empty, and the log
        // line naming them is looked for only at 1.3.
        EXPECT_EQ(minor == 3 ? "spectrum id" : "", status.spectrumId);
        EXPECT_EQ(minor == 3 ? "chromatogram id" : "", status.chromatogramId);
        // logLine pads the level to five characters, which DEBUG already fills, and ends with a
        // line break. For minor 3 the text sought therefore ends in "version = 1.3" and the break,
        // so a longer version text would not match.
        EXPECT_THAT(log, HasSubstr(logLine("DEBUG", statusLogger, "version = 1." + std::to_string(minor))));
        EXPECT_THAT(log, HasSubstr(logLine("DEBUG", statusLogger, " description = description")));
        EXPECT_THAT(log, HasSubstr(logLine("DEBUG", statusLogger, " spectrum description = spectrum description")));
        EXPECT_THAT(log, HasSubstr(logLine("DEBUG", statusLogger, " polarity = 1, msmstype = 2")));
        if (minor == 3) {
            EXPECT_THAT(log, HasSubstr(logLine("DEBUG", statusLogger,
                                               " spectrum id = spectrum id, chromatogram id = chromatogram id")));
        }
    }
}

// These versions raise after part of the record is read. The status keeps what was stored up to
// then, and the stream stands at the end of the bytes amiStatus wrote for that version.
TEST(CalibrationStatus, VersionsUpToOneStopAfterTheirFirstFields) {
    test::FakeServices services;
    for (const auto& version : {std::make_pair(0, 1), std::make_pair(0, 3), std::make_pair(1, 0)}) {
        const AmiBytes record = test::amiStatus(static_cast<std::uint16_t>(version.first),
                                                static_cast<std::uint16_t>(version.second));
        AmiStream s(record, services);
        CCalibrationStatus status;
        std::string failure;
        // With a failure pointer logOf catches the exception and still returns the output, so both
        // the message and the lines logged before it can be checked.
        const std::string log = logOf([&] { status.ExtractFromBlob(s.in); }, &failure);
        EXPECT_EQ("Untested code path.", failure);
        EXPECT_EQ(record.bytes.size(), s.position());
        EXPECT_EQ("spectrum description", status.spectrumDescription);
        // Of the three versions only 0.1 has a second number of 1, so it alone must leave the
        // description empty; 0.3 and 1.0 must have stored it.
        EXPECT_EQ(version.second == 1 ? "" : "description", status.description);
        EXPECT_THAT(log, HasSubstr(logLine("DEBUG", statusLogger, " spectrum description = spectrum description")));
    }
    // A head with no payload is enough, because 1.4 must be refused on its version number before
    // any field is read.
    const std::string unsupported = failureOf(AmiBytes().head("CCalibrationStatus", 1, 4), services,
                                              [](AmiObjectStream& in) { CCalibrationStatus().ExtractFromBlob(in); });
    EXPECT_EQ("CACException Unsupported VersionNumber 1.4  0", unsupported);
}

TEST(CalibrationStatus, CalibrationDataBelowVersionThreeStoreTheirFifthArrayAsFloats) {
    test::FakeServices services;
    for (std::uint16_t minor : {1, 2}) {
        AmiStream s(test::amiCalibrationData(0, minor), services);
        CCalibrationStatus::CalibrationData data;
        // Both fields start at 5.0 so that the zeros expected below can only come from the read
        // itself: versions 0.1 and 0.2 must reset them, not leave old values standing.
        data.h = data.i = 5.0;
        s.in >> data;
        // The comparison is exact. 0.1 has no exact binary form, so the expected value has to be
        // the float 0.1f; 5.5 is the same number in either width.
        EXPECT_EQ((std::vector<float>{0.1f, 5.5f}), data.d);
        EXPECT_EQ(0.0, data.h);
        EXPECT_EQ(0.0, data.i);
        EXPECT_EQ((std::vector<double>{2.0, 2.5}), data.b);
        EXPECT_EQ((std::vector<double>{4.0}), data.e);
        EXPECT_EQ(7.0, data.g);
        EXPECT_EQ(s.bytes.size(), s.position());
    }
    AmiStream wide(test::amiCalibrationData(0, 3), services);
    CCalibrationStatus::CalibrationData data;
    wide.in >> data;
    EXPECT_EQ((std::vector<float>{0.25f}), data.d);
    EXPECT_EQ("CACException Unsupported VersionNumber 1.1  0",
              failureOf(AmiBytes().head("CalibrationData", 1, 1), services,
                        [](AmiObjectStream& in) { CCalibrationStatus::CalibrationData d; in >> d; }));
}

TEST(CalibrationStatus, QualityChecksAndDateTimes) {
    test::FakeServices services;
    services.blobs["Q"] = test::model(12, "Q");
    // The record is built by hand with every array empty, so the order of the fields is what is
    // tested: two arrays come before the scalar 1.5 and four after it, and 1.5 must land in r.
    AmiStream check(AmiBytes().head("CalibrationQualityCheck", 0, 2).byteArray("Q").f64Array({}).f64Array({}).f64(1.5)
                        .f64Array({}).f64Array({}).f64Array({}).f64Array({}),
                    services);
    CalibrationQualityCheck quality;
    check.in >> quality;
    // This compares pointers: the calibrator must be the very object fromBlob returned for the key
    // "Q", not an equal copy.
    EXPECT_EQ(services.blobs["Q"], quality.calibrator);
    EXPECT_EQ(1.5, quality.r);
    const auto readCheck = [](AmiObjectStream& in) {
        CalibrationQualityCheck q;
        in >> q;
    };
    EXPECT_EQ("Untested code path.", failureOf(test::amiQualityCheck(1), services, readCheck));
    EXPECT_EQ("CACException Unsupported VersionNumber 0.3  0",
              failureOf(AmiBytes().head("CalibrationQualityCheck", 0, 3), services, readCheck));

    // A date-time of another version is the stream's version error.
    AmiBytes status = test::amiStatus(1, 1);
    // The serialized date-time pair is searched for inside the finished status record, so that one
    // byte can be changed in place while everything around it stays valid.
    const std::string pair = test::amiDateTimePair().bytes;
    const std::size_t at = status.bytes.find(pair);
    // Without this stop a failed search would go unnoticed: npos + 6 wraps round to 5, and the
    // next line would change a byte near the start of the record.
    ASSERT_NE(std::string::npos, at);
    status.bytes[at + 6] = 1; // CDateTimeTZI 1.1
    AmiStream s(status, services);
    try {
        CCalibrationStatus().ExtractFromBlob(s.in);
        FAIL();
    } catch (const binaryio::BinaryFailure& e) {
        // Unlike the unsupported record versions above, which give a CACException text, this error
        // comes as a BinaryFailure with its own code. Any other exception type passes the handler
        // and fails the test.
        EXPECT_EQ(binaryio::StreamError::unexpectedVersion, e.code().value());
        EXPECT_THAT(e.what(), HasSubstr("Found V1.1 but expecting V1.0"));
    }
}

TEST(CalibrationContainer, ReplacesItsRecordsOnlyWhenAllWereRead) {
    test::FakeServices services;
    AmiStream empty(test::amiStatusContainer(), services);
    CCalibrationContainer container;
    container.ExtractFromBlob(empty.in);
    // A container without records takes 16 bytes, and all of them must be consumed even though
    // nothing is stored.
    EXPECT_EQ(16u, empty.position());
    EXPECT_TRUE(container.records().empty());

    AmiStream two(test::amiStatusContainer({test::amiStatus(1, 2), test::amiStatus(1, 3)}), services);
    two.in >> container;
    EXPECT_EQ(2u, container.records().size());
    // The first record is readable and the second, version 1.0, raises, so the failure comes after
    // one record has already been read.
    AmiStream broken(test::amiStatusContainer({test::amiStatus(1, 3), test::amiStatus(1, 0)}), services);
    EXPECT_THROW(container.ExtractFromBlob(broken.in), std::runtime_error);
    // Two records are still those of the earlier read. A container that cleared itself or filled
    // in place would show none or one here.
    EXPECT_EQ(2u, container.records().size());
    EXPECT_EQ("CACException Unsupported VersionNumber 0.2  0",
              failureOf(AmiBytes().head("CCalibrationStati", 0, 2).arrayHead(0), services,
                        [](AmiObjectStream& in) { CCalibrationContainer().ExtractFromBlob(in); }));
}

}}} // namespace mivo::io
