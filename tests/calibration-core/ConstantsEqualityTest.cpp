// Equality of constants: the relative tolerance, the per-family rules and the
// one-sided comparisons between families that share an interface.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ConstantsEquality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cal = mivo::calibration;

namespace {

using Mode = cal::TemperatureCompensationMode;

// Moves one representable step towards plus infinity. For a positive number the magnitude grows,
// so 1 becomes 1 + 2^-52; for a negative one it shrinks, so -5e12 comes closer to zero.
double nextUp(double x) {
    return std::nextafter(x, std::numeric_limits<double>::infinity());
}

// One epsilon is 2^-52, so 1 + 3 * 2^-52 is still equal to 1, while 1 + 2^-50 is four epsilons
// away and is not. The tolerance shrinks with the operands: 0 and 1e-300 differ, because three
// epsilons of 1e-300 are far less than 1e-300. Two zeros must pass although their tolerance is
// zero, and NaN equals nothing, not even itself. At -5e12 one step is 2^-10, about 0.001, within a
// tolerance of about 0.0033.
TEST(ConstantsEqualityTest, ToleranceIsThreeEpsilonsOfTheLargerMagnitude) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double a, b;
        bool equal;
    } cases[] = {
        {1.0, 1.0 + std::ldexp(1.0, -52), true},
        {1.0, 1.0 + 3 * std::ldexp(1.0, -52), true},
        {1.0, 1.0 + std::ldexp(1.0, -50), false},
        {0.0, -0.0, true},
        {0.0, 1e-300, false},
        {nan, nan, false},
        {nan, 1.0, false},
        {-5e12, nextUp(-5e12), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, cal::Constants::nearlyEqual(c.a, c.b)) << c.a << " " << c.b;
}

// Objects are built so that a pair differs in one respect where possible, which ties a failing row
// to one rule. The comparison is made by the left object, so a pair and its reverse are separate
// cases and may give different answers.
TEST(ConstantsEqualityTest, FunctionalConstantsPerFamily) {
    const auto tof1 = cal::createConstantsFunctionalTOF1(1, 2e11, 3, 5);
    const auto tof1Ulp = cal::createConstantsFunctionalTOF1(nextUp(1), 2e11, 3, 5);
    const auto tof1Mode = cal::createConstantsFunctionalTOF1(1, 2e11, 3, 6);
    // This factory call takes no calib mode and leaves it at -1. Setting 5 brings it in line with
    // the plain TOF1 object; without that, the calib mode would decide the comparison instead of
    // the compensation data.
    const auto tof1Comp = cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 3, {20}, {1}, Mode(2));
    tof1Comp->SetCalibMode(5);
    // Only the correction factors differ here, 9 against 1. Compensated TOF1 ignores them when
    // comparing, whereas compensated TOF2 does not, as the factors 1 and 2 below show.
    const auto tof1CompFactors =
        cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 3, {20}, {9}, Mode(2));
    tof1CompFactors->SetCalibMode(5);
    const auto tof1CompTemps =
        cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 3, {21}, {1}, Mode(2));
    tof1CompTemps->SetCalibMode(5);
    const auto tof1CompMode = cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 3, {20}, {1}, Mode(3));
    tof1CompMode->SetCalibMode(5);

    // The fifth value is dm, not a calib mode. Both TOF2 factories leave the calib mode at -1, so
    // the plain and compensated objects agree on it without a setter call.
    const auto tof2 = cal::createConstantsFunctionalTOF2(1, 2e11, 3, 4, 5);
    const auto tof2Ulp = cal::createConstantsFunctionalTOF2(nextUp(1), 2e11, 3, 4, 5);
    const auto tof2Dm = cal::createConstantsFunctionalTOF2(1, 2e11, 3, 4, 6);
    const auto tof2Mode = cal::createConstantsFunctionalTOF2(1, 2e11, 3, 4, 5);
    tof2Mode->SetCalibMode(1);
    const auto tof2Comp =
        cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 4, 5, {20}, {1}, Mode(2));
    const auto tof2CompFactors =
        cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 4, 5, {20}, {2}, Mode(2));

    const auto vindrel = cal::createConstantsFunctionalVindrel(1, 2, 3);
    // The functional Vindrel constants get no tolerance: one step above 2 is already unequal. The
    // comparison is still by value and not by bits, since -0 and 0 are equal.
    const auto vindrelUlp = cal::createConstantsFunctionalVindrel(1, nextUp(2), 3);
    const auto vindrelNegZero = cal::createConstantsFunctionalVindrel(1, 2, -0.0);
    const auto vindrelZero = cal::createConstantsFunctionalVindrel(1, 2, 0.0);
    const auto vindrelMode = cal::createConstantsFunctionalVindrel(1, 2, 3);
    vindrelMode->SetCalibMode(2);

    const auto ftms04 = cal::createConstantsFunctionalFTMS04(1, 2);
    const auto ftms04Raw = cal::createConstantsFunctionalFTMS04(1, 2);
    ftms04Raw->SetFtmsRawMode(1);
    // Calib mode 1 leaves the quadratic flag off, so turning it on in the second object is a real
    // difference.
    const auto ftms1356 = cal::createConstantsFunctionalFTMS1356(0, 1, 2, 1);
    const auto ftms1356Flag = cal::createConstantsFunctionalFTMS1356(0, 1, 2, 1);
    ftms1356Flag->SetQuadraticFlag(true);

    const auto linear = cal::createConstantsFunctionalLinear();
    const auto linearCopy = cal::createConstantsFunctionalLinear();
    const auto linearMode = cal::createConstantsFunctionalLinear();
    // The default calib mode is -1, so 0 counts as a change.
    linearMode->SetCalibMode(0);

    // A plain object on the left looks only at what its own family defines and accepts a
    // compensated object with the same TOF values. A compensated object on the left also needs
    // compensation data on the right, so the reversed pair is unequal. Code that swaps the
    // operands of IsEqual can therefore change the result.
    const struct {
        const char* what;
        // Holding both sides as the shared interface sends the call to the class of the left
        // object and lets nullptr stand on the right. The left side is dereferenced and must be
        // set.
        cal::ICalibrationConstantsFunctionalPtr a, b;
        bool equal;
    } cases[] = {
        {"TOF1 one ulp apart", tof1, tof1Ulp, true},
        {"TOF1 calib modes differ", tof1, tof1Mode, false},
        {"TOF1 against nothing", tof1, nullptr, false},
        {"TOF1 against compensated TOF1", tof1, tof1Comp, true},
        {"compensated TOF1 against TOF1", tof1Comp, tof1, false},
        {"compensated TOF1, factors differ", tof1Comp, tof1CompFactors, true},
        {"compensated TOF1, temperatures differ", tof1Comp, tof1CompTemps, false},
        {"compensated TOF1, compensation modes differ", tof1Comp, tof1CompMode, false},
        {"TOF2 one ulp apart", tof2, tof2Ulp, true},
        {"TOF2 dm differs", tof2, tof2Dm, false},
        {"TOF2 calib modes differ", tof2, tof2Mode, false},
        {"TOF2 against TOF1", tof2, tof1, false},
        {"TOF1 against TOF2", tof1, tof2, false},
        {"TOF2 against nothing", tof2, nullptr, false},
        {"TOF2 against compensated TOF2", tof2, tof2Comp, true},
        {"compensated TOF2 against TOF2", tof2Comp, tof2, false},
        {"compensated TOF2, factors differ", tof2Comp, tof2CompFactors, false},
        {"compensated TOF2 against compensated TOF1", tof2Comp, tof1Comp, false},
        {"Vindrel last bit of c1", vindrel, vindrelUlp, false},
        {"Vindrel -0 and 0", vindrelNegZero, vindrelZero, true},
        {"Vindrel calib modes differ", vindrel, vindrelMode, false},
        {"Vindrel against TOF1", vindrel, tof1, false},
        {"FTMS04 against FTMS1356", ftms04, ftms1356, false},
        {"FTMS1356 against FTMS04", ftms1356, ftms04, false},
        {"FTMS04 raw modes differ", ftms04, ftms04Raw, false},
        {"FTMS1356 quadratic flags differ", ftms1356, ftms1356Flag, false},
        {"linear equal", linear, linearCopy, true},
        {"linear calib modes differ", linear, linearMode, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, c.a->IsEqual(c.b)) << c.what;
}

// The physical families follow the same left-hand rule. Linear on the left accepts a TOF object
// whose a0 and a1 match, here 0 and 1 by default on both sides, but TOF on the left refuses a
// linear object with those same values.
TEST(ConstantsEqualityTest, PhysicalConstantsPerFamily) {
    const auto linear = cal::createConstantsPhysicalLinear();
    const auto tof = cal::createConstantsPhysicalTOF();
    const auto tofUlp = cal::createConstantsPhysicalTOF(0, nextUp(1));
    const auto tofOther = cal::createConstantsPhysicalTOF(0, 2);
    const auto vindrel = cal::createConstantsPhysicalVindrel(100, 4);
    // Unlike the functional Vindrel constants, the physical ones are compared with a tolerance:
    // the step above 4 is one epsilon in relative terms and passes.
    const auto vindrelUlp = cal::createConstantsPhysicalVindrel(100, nextUp(4));
    const auto vindrelBegin = cal::createConstantsPhysicalVindrel(101, 4);
    const auto ftms = cal::createConstantsPhysicalFTMS(100, 50, 11);
    const auto ftmsUlp = cal::createConstantsPhysicalFTMS(nextUp(100), 50, 11);
    // The size is a whole number and gets no tolerance: 12 against 11 is unequal even with the
    // same frequencies.
    const auto ftmsSize = cal::createConstantsPhysicalFTMS(100, 50, 12);
    const auto ftmsMode = cal::createConstantsPhysicalFTMS(100, 50, 11);
    ftmsMode->SetCalibMode(4);

    const struct {
        const char* what;
        cal::ICalibrationConstantsPhysicalPtr a, b;
        bool equal;
    } cases[] = {
        {"linear against TOF with the same a0/a1", linear, tof, true},
        {"TOF against linear", tof, linear, false},
        {"linear against TOF with another a1", linear, tofOther, false},
        {"TOF one ulp apart", tof, tofUlp, true},
        {"TOF against nothing", tof, nullptr, false},
        {"Vindrel last bit of measurements per raw mass", vindrel, vindrelUlp, true},
        {"Vindrel begin raw mass differs", vindrel, vindrelBegin, false},
        {"Vindrel against TOF", vindrel, tof, false},
        {"FTMS one ulp apart", ftms, ftmsUlp, true},
        {"FTMS sizes differ", ftms, ftmsSize, false},
        {"FTMS calib modes differ", ftms, ftmsMode, false},
        {"FTMS against linear", ftms, linear, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, c.a->IsEqual(c.b)) << c.what;
}

} // namespace
