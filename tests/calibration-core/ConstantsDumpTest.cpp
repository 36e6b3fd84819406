// The dumps of every constants class, character by character: the one-line
// dumps, the several-line FTMS dumps and the compensated dumps after their TOF part.
#include "calibration-core/constants/CalibrationConstantsMakers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace cal = mivo::calibration;

namespace {

using Mode = cal::TemperatureCompensationMode;

// Each text is compared whole, with its leading tab, the blank after the closing bracket and the
// newline, so a changed separator fails the test. Precision differs by class: the physical TOF
// dump rounds 123.4567891 to 123.457, six significant digits, while TOF2 keeps fifteen and writes
// 1e12 as 1000000000000 where TOF1 writes 1e+12.
TEST(ConstantsDumpTest, EveryClassDumpsItsFieldsWithDefaultFormatting) {
    // The a1 in the TOF1 dumps follows c1, not calibMode: c1 = 2e11 gives 5 with calibMode 4 and
    // with -1 alike, and c1 = 1e12 gives 1, which fits 1e12 / c1. In the physical FTMS dump a0 is
    // 100 + 50 = 150, and a1 is -50 / (11 - 1) = -5, so the size enters as the number of steps
    // between points.
    const struct {
        // Wrapping construction and dump in one callable lets classes with different pointer types
        // share the table, and each object is built only when its row runs.
        std::function<std::string()> dump;
        const char* text;
    } cases[] = {
        {[] { return cal::createConstantsFunctionalTOF1()->ToString(); },
         "\tCalibrationConstantsFunctionalTOF1[ c0 = 0, c1 = 1e+12, c2 = 0, calibMode = -1 (corresponding to a1 = 1)] \n"},
        {[] { return cal::createConstantsFunctionalTOF1(1.25, 2e11, -3, 4)->ToString(); },
         "\tCalibrationConstantsFunctionalTOF1[ c0 = 1.25, c1 = 2e+11, c2 = -3, calibMode = 4 (corresponding to a1 = 5)] \n"},
        {[] { return cal::createConstantsPhysicalTOF()->ToString(); },
         "\tCalibrationConstantsPhysicalTOF[ time delay = 0, time base = 1] \n"},
        {[] { return cal::createConstantsPhysicalTOF(123.4567891, 0.5)->ToString(); },
         "\tCalibrationConstantsPhysicalTOF[ time delay = 123.457, time base = 0.5] \n"},
        {[] { return cal::createConstantsFunctionalLinear()->ToString(); },
         "\tCalibrationConstantsFunctionalLinear[ c0 = 0, c1 = 1, calibMode = -1] \n"},
        {[] { return cal::createConstantsPhysicalLinear()->ToString(); },
         "\tCalibrationConstantsPhysicalLinear[ a0 = 0, a1 = 1] \n"},
        {[] { return cal::createConstantsFunctionalVindrel()->ToString(); },
         "\tCalibrationConstantsFunctionalVindrel[ c0 = 0, c1 = 1, c2 = 0, calibMode = -1] \n"},
        {[] { return cal::createConstantsPhysicalVindrel(100, 4)->ToString(); },
         "\tCalibrationConstantsPhysicalVindrel[ measurements per raw mass = 4, begin raw mass = 100] \n"},
        {[] { return cal::createConstantsFunctionalTOF2()->ToString(); },
         "\tCalibrationConstantsFunctionalTOF2[ c0 = 0, c1 = 1000000000000, c2 = 0, c3 = 0, c4 = 0, calibMode = -1] \n"},
        {[] { return cal::createConstantsFunctionalTOF2(0.123456789012345678, 5e11, 1e-20, 3, 0.25)->ToString(); },
         "\tCalibrationConstantsFunctionalTOF2[ c0 = 0.123456789012346, c1 = 500000000000, c2 = 1e-20, c3 = 3, "
         "c4 = 0.25, calibMode = -1] \n"},
        {[] { return cal::createConstantsFunctionalFTMS04()->ToString(); },
         "\tCalibrationConstantsFunctionalFTMS04[ \n\t\tbeta = -0, freq high = 1, calib mode = 0, ftms raw mode = 0\n\t] \n"},
        {[] { return cal::createConstantsFunctionalFTMS1356(0.5, 2, 3, 6)->ToString(); },
         "\tCalibrationConstantsFunctionalFTMS1356[ \n\t\talpha = 0.5, beta = 2, freq high = 3, calib mode = 6, "
         "ftms raw mode = 0\t] \n"},
        {[] { return cal::createConstantsPhysicalFTMS(100, 50, 11)->ToString(); },
         "\tCalibrationConstantsPhysicalFTMS[ \n\t\tfreq low = 100, freq width = 50, size = 11\n\t\tcalib mode = 0, "
         "ftms raw mode = 0\n\t\ta0 = 150, a1 = -5\n\t] \n"},
        {[] {
             // A compensated object dumps its plain TOF line first and then a line of its own. The
             // two families differ in punctuation: TOF1 puts a comma after the compensation mode
             // and TOF2 does not, so one expected text cannot serve for both.
             return cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 3, {20.5, 21}, {1.5}, Mode(2))
                 ->ToString();
         },
         "\tCalibrationConstantsFunctionalTOF1[ c0 = 1, c1 = 2e+11, c2 = 3, calibMode = -1 (corresponding to a1 = 5)] \n"
         "\tCalibrationConstantsFunctionalTOF1TemperatureCompensation[ compensation mode = 2, temperatures: (20.5, 21), "
         "correction factors: (1.5)] \n"},
        {[] { return cal::createConstantsFunctionalTOF2TemperatureCompensation()->ToString(); },
         "\tCalibrationConstantsFunctionalTOF2[ c0 = 0, c1 = 1000000000000, c2 = 0, c3 = 0, c4 = 0, calibMode = -1] \n"
         "\tCalibrationConstantsFunctionalTOF2TemperatureCompensation[ compensation mode = 2 temperatures: (), "
         "correction factors: ()] \n"},
    };
    // Comparing with a std::string on one side checks the characters, not the pointer.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.dump());
}

} // namespace
