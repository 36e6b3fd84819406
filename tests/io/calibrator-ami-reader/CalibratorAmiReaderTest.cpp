// The re-calibration file reader as far as it is built: what it does before the file's
// contents would be read, and its refusal to answer before a file was opened.
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace mivo { namespace io { namespace {

TEST(CalibratorAmiReader, MissingFilesAndDirectoriesDoNotOpenAndFilesAreRefusedUntilRead) {
    test::TempDir dir;
    CalibratorAmiReader reader;
    EXPECT_FALSE(reader.open(dir / "Calibrator.ami"));
    boost::filesystem::create_directory(dir / "Calibrator.ami");
    EXPECT_FALSE(reader.open(dir / "Calibrator.ami"));
    test::writeFile(dir / "other.ami", "x");
    EXPECT_THROW(
        {
            try {
                reader.open(dir / "other.ami");
            } catch (const std::runtime_error& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("\"Calibrator.ami\" is not supported yet"));
                throw;
            }
        },
        std::runtime_error);
}

TEST(CalibratorAmiReader, AnswersNothingBeforeAFileWasOpened) {
    CalibratorAmiReader reader;
    boost::shared_ptr<calibration::ICalibrationTransformator> trafo;
    try {
        reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo);
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("No Calibrator.ami opened.", e.what());
    }
}

}}} // namespace mivo::io
