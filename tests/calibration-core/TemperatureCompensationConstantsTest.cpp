// Temperature-compensated TOF1 and TOF2 constants: compensation modes, the
// adaptation to a reference at other temperatures, and its refusals.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

#include "tests/support/CapturedOutput.h"

#include <boost/pointer_cast.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace cal = mivo::calibration;

namespace {

using Mode = cal::TemperatureCompensationMode;
using TC = cal::ICalibrationConstantsFunctionalTemperatureCompensation;

// Signedness counts as well as width: an enum resting on an unsigned 32-bit type would stop the
// build here too.
static_assert(std::is_same<std::underlying_type<Mode>::type, std::int32_t>::value,
              "stored compensation modes keep 32 bits");

// The cast gives an empty pointer when the constants lack the cubic face. The tests dereference
// the result unchecked, so pass TOF2 constants, as they do.
cal::ICalibrationConstantsFunctionalComputationCubicPtr cubic(const cal::ICalibrationConstantsFunctionalPtr& c) {
    return boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationCubic>(c);
}
// GetC1 has two meanings in these tests. On this computation face it is 1e12 divided by the C1 of
// the TOF1 face, so the reference's 2.5e11 reads as 1e12 / 2.5e11 = 4. A factor that scales one up
// therefore scales the other down.
cal::ICalibrationConstantsFunctionalComputationQuadraticPtr
quadratic(const cal::ICalibrationConstantsFunctionalPtr& c) {
    return boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationQuadratic>(c);
}

// Reference with computation coefficients c0 = 100, c1 = 4, c2 = 0.5.
cal::ICalibrationConstantsFunctionalTemperatureCompensationPtr tof1Reference() {
    // The 30 and 2 stored here do not steer AdaptToReference, which works with the temperatures
    // and factors passed to it: a test below passes 20, 21 and 22 with this same reference and
    // gets its coefficients unscaled.
    return cal::createConstantsFunctionalTOF1TemperatureCompensation(100, 2.5e11, 0.5, {30}, {2}, Mode(3));
}
cal::ICalibrationConstantsFunctionalTemperatureCompensationPtr tof2Reference() {
    // The 0.25 comes back as the computation coefficient c3 and the 7 as the shift Dm. The first
    // three values match the TOF1 reference, so c1 is 4 here as well.
    return cal::createConstantsFunctionalTOF2TemperatureCompensation(100, 2.5e11, 0.5, 0.25, 7, {30}, {2}, Mode(3));
}

TEST(TemperatureCompensationTest, ModeFromIntTakesZeroToThree) {
    for (int mode = 0; mode <= 3; ++mode)
        EXPECT_EQ(mode, TC::compensationModeFromInt(mode));
    // One value just past each end of the valid range, then the largest 32-bit value.
    for (int mode : {4, -1, 2147483647}) {
        try {
            TC::compensationModeFromInt(mode);
            // ADD_FAILURE records the miss and lets the loop go on to the next value, where FAIL
            // would leave the test.
            ADD_FAILURE() << "no error for " << mode;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ("ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such "
                      "compensation mode: " +
                          std::to_string(mode),
                      e.what());
        }
    }
}

TEST(TemperatureCompensationTest, SettingTemperaturesMarksThemMeasured) {
    const auto tc = cal::createConstantsFunctionalTOF1TemperatureCompensation(0, 1, 0, {1, 2}, Mode(3));
    // One factor beside two temperatures is accepted, because the setter does not compare the list
    // lengths; AdaptToReference does that with the lists it is given.
    tc->SetCorrectionFactors({5});
    EXPECT_EQ(3, tc->GetCompensationMode());
    EXPECT_TRUE(tc->IsCompensationModeOneOrThree());
    // Storing temperatures overwrites the mode with 2, so a caller who wants another mode has to
    // set it afterwards.
    tc->SetTemperatures({7});
    EXPECT_EQ(2, tc->GetCompensationMode());
    EXPECT_FALSE(tc->IsCompensationModeOneOrThree());
    // The setter keeps a value outside 0 to 3 as it comes; compensationModeFromInt is where the
    // range is checked.
    tc->SetCompensationMode(Mode(17));
    EXPECT_EQ(17, tc->GetCompensationMode());
}

TEST(TemperatureCompensationTest, AdaptationScalesTheReferenceByTheTemperatureFactor) {
    // The factor counts in millionths per degree: 1 + 2 * (30 - 25) / 1e6 = 1.00001, with 25 from
    // the object itself and 30 and 2 from the call.
    const double f = 1.00001;
    const auto tof1 = cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, {25}, Mode(2));
    tof1->AdaptToReference(tof1Reference(), {30}, {2});
    EXPECT_EQ(1, tof1->GetCompensationMode());
    // c0 is carried over unscaled and can be compared exactly, while c1 and c2 are divided by f: 4
    // / 1.00001 is about 3.99996.
    EXPECT_EQ(100.0, quadratic(tof1)->GetC0());
    EXPECT_DOUBLE_EQ(4 / f, quadratic(tof1)->GetC1());
    EXPECT_DOUBLE_EQ(0.5 / f, quadratic(tof1)->GetC2());
    EXPECT_DOUBLE_EQ(2.5e11 * f, boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(tof1)->GetC1());

    const auto tof2 = cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, {25}, Mode(2));
    tof2->AdaptToReference(tof2Reference(), {30}, {2});
    EXPECT_EQ(1, tof2->GetCompensationMode());
    EXPECT_DOUBLE_EQ(4 / f, cubic(tof2)->GetC1());
    EXPECT_DOUBLE_EQ(0.25 / f, cubic(tof2)->GetC3());
    EXPECT_EQ(7.0, boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationShift>(tof2)->GetDm());

    // TOF2 constants also accept a TOF1 reference. Equal temperatures make f exactly 1, so c1 is
    // exactly 4, and the two terms a TOF1 reference lacks become 0 instead of keeping the object's
    // own 4 and 5. Two temperatures lead to mode 3, where the single one above led to mode 1.
    const auto fromTOF1 = cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, {25, 26}, Mode(2));
    fromTOF1->AdaptToReference(tof1Reference(), {25, 26}, {2, 2});
    EXPECT_EQ(3, fromTOF1->GetCompensationMode());
    EXPECT_EQ(4.0, cubic(fromTOF1)->GetC1());
    EXPECT_EQ(0.0, cubic(fromTOF1)->GetC3());
    EXPECT_EQ(0.0,
              boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationShift>(fromTOF1)->GetDm());
}

TEST(TemperatureCompensationTest, EqualTemperaturesHandOverTheReferenceUnchanged) {
    const auto reference = tof1Reference();
    const auto tof1 = cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, {20, 21, 22}, Mode(2));
    // With zero differences the factors 1, 2 and 3 have no effect, which is why the checks can be
    // exact.
    tof1->AdaptToReference(reference, {20, 21, 22}, {1, 2, 3});
    EXPECT_EQ(3, tof1->GetCompensationMode());
    EXPECT_EQ(2.5e11, boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(tof1)->GetC1());
    EXPECT_EQ(0.5, quadratic(tof1)->GetC2());
    EXPECT_EQ(3, reference->GetCompensationMode());
    EXPECT_EQ(std::vector<double>{30}, reference->GetTemperatures());
}

TEST(TemperatureCompensationTest, ListsOfOtherLengthsSkipTOF1AndRaiseForTOF2) {
    const auto tof1 = cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, {25, 26}, Mode(2));
    // The capture works on the file descriptor and has to begin before the call that writes the
    // warning.
    mivo::test::CapturedOutput err(STDERR_FILENO);
    tof1->AdaptToReference(tof1Reference(), {30}, {2, 2});
    // MatchesRegex has to match the whole text: the leading .* takes up what stands before the
    // level, and output after the final line break would fail the test.
    EXPECT_THAT(err.finish(),
                testing::MatchesRegex(".* \\[WARN \\] mivo.calibration_core."
                                      "CalibrationConstantsFunctionalTOF1TemperatureCompensation: AdaptToReference: "
                                      "parameter vectors have inappropriate size, coefficients left unchanged: "
                                      "m_measTemp.size\\(\\) = 2, referenceTemperatures.size\\(\\) = 1, "
                                      "temperatureFactors.size\\(\\) = 2\n"));
    // The mode follows from the object's own two temperatures and is set before the lengths are
    // compared, so it changes even though the coefficients do not.
    EXPECT_EQ(3, tof1->GetCompensationMode());
    EXPECT_EQ(2.0, boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(tof1)->GetC1());

    const auto tof2 = cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, {25, 26}, Mode(2));
    try {
        tof2->AdaptToReference(tof2Reference(), {30}, {2, 2});
        // FAIL leaves the test at once, so the mode and coefficient checks below run only after
        // the expected error.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ("CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference: Parameter vectors "
                  "have inappropriate size: " +
                      std::string(11, '\t') +
                      " m_measTemp.size() = 2, referenceTemperatures.size() = 1, temperatureFactors.size() = 2",
                  e.what());
    }
    EXPECT_EQ(3, tof2->GetCompensationMode());
    EXPECT_EQ(2.0, boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF2>(tof2)->GetC1());
}

// The mode column reveals the order of the steps: the reference type and the empty list are
// checked first, then the mode is set, then the factor is judged, and the coefficients are written
// last.
TEST(TemperatureCompensationTest, RefusalsComeInTheirOrderAndChangeNothing) {
    const auto tof1 = [](std::vector<double> t) {
        return cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, t, Mode(2));
    };
    const auto tof2 = [](std::vector<double> t) {
        return cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, t, Mode(2));
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::string tof1Owner = "CalibrationConstantsFunctionalTOF1TemperatureCompensation::AdaptToReference";
    const std::string tof2Owner = "CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference";
    // The unusable factors follow from the same formula. Measured 0, reference 1e6 and factor -1
    // give 1 - 1 = 0; 1e10 times 1e308 exceeds the range of double and gives inf; and one infinite
    // temperature among two is enough to spoil the result.
    const struct {
        cal::ICalibrationConstantsFunctionalTemperatureCompensationPtr object;
        cal::ICalibrationConstantsFunctionalTemperatureCompensationPtr reference;
        std::vector<double> temperatures, factors;
        std::string message;
        // It stays at the starting 2 when the refusal precedes the mode change, and otherwise
        // becomes 1 for one temperature or 3 for two.
        int modeAfter;
        // A reference of the wrong kind is the caller's mistake; the rest are data errors.
        bool invalidArgument = false;
    } cases[] = {
        {tof1({25}),
         tof2Reference(),
         {30},
         {2},
         "mivo::calibration::Transformation::" + tof1Owner +
             ": referenceConstants is not of type ICalibrationConstantsFunctionalTOF1",
         2, true},
        {tof1({25}),
         nullptr,
         {30},
         {2},
         "mivo::calibration::Transformation::" + tof1Owner +
             ": referenceConstants is not of type ICalibrationConstantsFunctionalTOF1",
         2, true},
        {tof2({25}),
         nullptr,
         {30},
         {2},
         "mivo::calibration::Transformation::" + tof2Owner + ":  is not of type ICalibrationConstantsFunctionalTOF1",
         2, true},
        {tof1({}), tof1Reference(), {}, {}, tof1Owner + ": empty temperatures vector", 2},
        {tof2({}), tof1Reference(), {}, {}, tof2Owner + ": Temperature vector is empty.", 2},
        {tof1({0}), tof1Reference(), {1e6}, {-1}, tof1Owner + ": temperature correction factor is not usable: 0", 1},
        {tof2({0}),
         tof1Reference(),
         {1e10},
         {1e308},
         tof2Owner + ": temperature correction factor is not usable: inf",
         1},
        {tof1({0, 1}),
         tof1Reference(),
         {inf, 1},
         {1, 1},
         tof1Owner + ": temperature correction factor is not usable: inf",
         3},
        {tof2({0}),
         tof2Reference(),
         {std::nan("")},
         {1},
         tof2Owner + ": temperature correction factor is not usable: nan",
         1},
    };
    for (const auto& c : cases) {
        const std::string before = c.object->ToString();
        try {
            c.object->AdaptToReference(c.reference, c.temperatures, c.factors);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::exception& e) {
            EXPECT_EQ(c.message, e.what());
            // std::invalid_argument and std::runtime_error lie on separate branches of
            // std::exception, so the two checks together pin down the kind of error.
            EXPECT_EQ(c.invalidArgument, dynamic_cast<const std::invalid_argument*>(&e) != nullptr) << c.message;
            EXPECT_EQ(!c.invalidArgument, dynamic_cast<const std::runtime_error*>(&e) != nullptr) << c.message;
        }
        EXPECT_EQ(c.modeAfter, c.object->GetCompensationMode()) << c.message;
        // Putting the mode back to its starting value leaves the coefficients and lists as what
        // the text comparison can find changed.
        c.object->SetCompensationMode(Mode(2));
        EXPECT_EQ(before, c.object->ToString()) << c.message;
    }
}

} // namespace
