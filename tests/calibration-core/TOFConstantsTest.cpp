// TOF1 and linear constants: the stored and computation forms of c1, the raw
// start on the sampling grid, index offsets, and the TOF utilities.
#include "FakeTransformator.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/utilities/ICalibrationTOFUtilities.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
using mivo::test::FakeTransformator;

namespace {

// Compares constants and utilities with fixed numbers, mostly by writing through one interface and
// reading through another. viewOf casts a shared pointer, so the view is the same object and
// shares its ownership; the result is null when the constants lack that interface, and callers
// assert it before use. For TOF1 the view and the stored form of c1 are related by stored = 1e12 /
// c1, while the utilities read and write the stored form. The physical constants are tested
// separately through their start value and step.
cal::ICalibrationConstantsFunctionalComputationQuadraticPtr viewOf(const cal::ICalibrationConstantsFunctionalPtr& c) {
    return boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationQuadratic>(c);
}

TEST(TOF1ConstantsTest, ComputationViewConvertsTheStoredC1) {
    const auto tof = cal::createConstantsFunctionalTOF1();
    const auto view = viewOf(tof);
    ASSERT_TRUE(view);
    // The default stored value 1e12 reads as 1e12 / 1e12 = 1 in the view. GetC1Squared is on
    // another scale: it gives 1e-12 here, not the square of GetC1.
    EXPECT_EQ(1.0, view->GetC1());
    EXPECT_EQ(1e-12, view->GetC1Squared());
    EXPECT_EQ(1e12, tof->GetC1());
    EXPECT_FALSE(view->IsPlainQuadratic());
    EXPECT_EQ(1, tof->GetCalibrationStrategy());
    EXPECT_EQ(-1, tof->GetCalibMode());

    // Writing 4 through the view stores 1e12 / 4 = 2.5e11. c0 and c2 pass through unconverted.
    view->SetC1(4.0);
    EXPECT_EQ(2.5e11, tof->GetC1());
    EXPECT_EQ(4.0, view->GetC1());
    view->SetC0(7.0);
    view->SetC2(8.0);
    EXPECT_EQ(7.0, tof->GetC0());
    EXPECT_EQ(8.0, tof->GetC2());
}

// One object is reached through three interfaces, so a value set through any of them must show in
// the others. The stored 2e11 reads as 1e12 / 2e11 = 5 in the view.
TEST(TOF1ConstantsTest, CompensatedTOF1ViewsForwardToTheHeldConstants) {
    const auto compensated = cal::createConstantsFunctionalTOF1TemperatureCompensation(
        1, 2e11, 3, {20}, cal::TemperatureCompensationMode(2));
    const auto tof = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(compensated);
    const auto view = viewOf(compensated);
    ASSERT_TRUE(tof);
    ASSERT_TRUE(view);
    EXPECT_EQ(5.0, view->GetC1());
    EXPECT_EQ(2e11, tof->GetC1());
    view->SetC1(4.0);
    EXPECT_EQ(2.5e11, tof->GetC1());
    compensated->SetCalibMode(6);
    EXPECT_EQ(6, tof->GetCalibMode());
    EXPECT_TRUE(compensated->GetCorrectionFactors().empty());
}

// The old delay fixes the phase of the grid, and the new one is delay + floor((raw - delay) /
// base) * base. For delay 0.25, base 1 and raw -3 that is floor(-3.25) = -4 steps, giving -3.75;
// truncating toward zero would give -2.75, which lies above raw.
TEST(TOFPhysicalConstantsTest, RawStartLandsOnTheGridAtOrBelowRaw) {
    const struct {
        double delay, base, raw, expected;
    } cases[] = {
        {0, 0.5, 10.3, 10.0}, {0, 0.5, 10.5, 10.5}, {0, 0.5, -0.3, -0.5},   {0, 0.5, 10.5 + 5e-9, 10.5},
        {100, 0.5, 10.3, 10}, {0.25, 1, 3.0, 2.25}, {0.25, 1, -3.0, -3.75},
    };
    for (const auto& c : cases) {
        const auto tof = cal::createConstantsPhysicalTOF(c.delay, c.base);
        // The huge second argument must have no effect: the expected values follow from raw and
        // the old constants alone.
        tof->SetRawStart(c.raw, 1e300);
        EXPECT_DOUBLE_EQ(c.expected, tof->GetTimeDelay()) << c.delay << " " << c.base << " " << c.raw;
        EXPECT_EQ(c.base, tof->GetTimeBase());
    }
}

// The step count has to be a finite number that fits an integer. A zero or NaN base and a NaN or
// infinite raw give none, and 1e9 / 1e-12 is about 1e21 steps, beyond even 64 bits. In these cases
// the delay stays at 3.
TEST(TOFPhysicalConstantsTest, RawStartThatCannotBeCountedInStepsLeavesTheDelay) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double base, raw;
    } cases[] = {{0.0, 10.0}, {0.5, std::nan("")}, {0.5, inf}, {0.5, -inf}, {1e-12, 1e9}, {std::nan(""), 1.0}};
    for (const auto& c : cases) {
        const auto tof = cal::createConstantsPhysicalTOF(3.0, c.base);
        tof->SetRawStart(c.raw, 0.0);
        EXPECT_EQ(3.0, tof->GetTimeDelay()) << c.base << " " << c.raw;
    }
}

// Ten steps of 0.5 move the delay from 100 to 105. The linear interface of the same object shows
// the delay as A0 and the time base as A1.
TEST(TOFPhysicalConstantsTest, IndexOffsetMovesTheDelayByWholeSteps) {
    const auto tof = cal::createConstantsPhysicalTOF(100, 0.5);
    tof->AssimilateIndexOffset(10);
    EXPECT_EQ(105.0, tof->GetTimeDelay());
    const auto linear = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalLinear>(tof);
    ASSERT_TRUE(linear);
    EXPECT_EQ(105.0, linear->GetA0());
    EXPECT_EQ(0.5, linear->GetA1());
}

// Linear constants have no grid to snap to: 7.5 is taken as it is, and a negative raw start
// becomes 0. The second argument does not act as a lower limit, since -3 gives 0 even with -100
// passed.
TEST(LinearConstantsTest, RawStartAndIndexOffsetOfThePhysicalConstants) {
    const struct { double raw, expected; } cases[] = {{-3.0, 0.0}, {7.5, 7.5}, {0.0, 0.0}};
    for (const auto& c : cases) {
        const auto linear = cal::createConstantsPhysicalLinear();
        linear->SetRawStart(c.raw, -100.0);
        EXPECT_EQ(c.expected, linear->GetA0()) << c.raw;
        EXPECT_EQ(1.0, linear->GetA1());
    }
    // The offset counts in steps of A1, which is 1 by default, so 1 + 2 * 1 = 3.
    const auto linear = cal::createConstantsPhysicalLinear();
    linear->SetRawStart(1.0, 0.0);
    linear->AssimilateIndexOffset(2);
    EXPECT_EQ(3.0, linear->GetA0());
}

// Unlike TOF1, c1 is not converted between the two interfaces: 3.5 written through the view reads
// as 3.5.
TEST(LinearConstantsTest, FamilyInterfaceAndViewShareTheCoefficients) {
    const auto linear = cal::createConstantsFunctionalLinear();
    const auto view = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationLinear>(linear);
    ASSERT_TRUE(view);
    view->SetC1(3.5);
    linear->SetC0(-2.0);
    EXPECT_EQ(3.5, linear->GetC1());
    EXPECT_EQ(-2.0, view->GetC0());
    EXPECT_EQ(4, linear->GetCalibrationStrategy());
}

// The same formula serves both directions, because 1e12 / (1e12 / x) gives x back. Zero is not
// rejected; it yields an infinity that keeps the sign of the zero, so 0.0 and -0.0 differ in the
// result.
TEST(TOFUtilitiesTest, ConversionIsOneOverXTimesTenToTheTwelfth) {
    const auto utilities = cal::createCalibrationTOFUtilities();
    EXPECT_EQ(2.5e11, utilities->C1ToStored(4.0));
    EXPECT_EQ(4.0, utilities->StoredToC1(2.5e11));
    EXPECT_EQ(std::numeric_limits<double>::infinity(), utilities->StoredToC1(0.0));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), utilities->StoredToC1(-0.0));
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationTOFUtilities>(utilities->Clone()));
}

// The number of arguments selects the family: three coefficients mean TOF1, five mean TOF2. c1
// comes back as 2e11 and not as the 5 that the computation view would show.
TEST(TOFUtilitiesTest, MainConstantsAreReadAndWrittenInTheStoredForm) {
    const auto utilities = cal::createCalibrationTOFUtilities();
    const cal::ICalibrationTransformatorPtr tof = boost::make_shared<FakeTransformator>(
        cal::createConstantsFunctionalTOF1(1, 2e11, 3), cal::createConstantsPhysicalTOF());
    // Starting at zero makes a getter that leaves an output unwritten fail, as the expected values
    // are nonzero.
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0, dm = 0;
    utilities->GetMainCalibConstants(tof, c0, c1, c2);
    EXPECT_EQ(1.0, c0);
    EXPECT_EQ(2e11, c1);
    EXPECT_EQ(3.0, c2);
    utilities->SetMainCalibConstants(tof, 4, 5e11, 6);
    utilities->GetMainCalibConstants(tof, c0, c1, c2);
    EXPECT_EQ(4.0, c0);
    EXPECT_EQ(5e11, c1);
    EXPECT_EQ(6.0, c2);

    const cal::ICalibrationTransformatorPtr tof2 = boost::make_shared<FakeTransformator>(
        cal::createConstantsFunctionalTOF2(1, 2e11, 3, 4, 5), cal::createConstantsPhysicalTOF());
    utilities->GetMainCalibConstants(tof2, c0, c1, c2, c3, dm);
    EXPECT_EQ(2e11, c1);
    EXPECT_EQ(4.0, c3);
    EXPECT_EQ(5.0, dm);
    utilities->SetMainCalibConstants(tof2, 6, 7, 8, 9, 10);
    utilities->GetMainCalibConstants(tof2, c0, c1, c2, c3, dm);
    EXPECT_EQ(7.0, c1);
    EXPECT_EQ(10.0, dm);
}

// The whole text is compared, including the runs of tabs and the final period that only some of
// the messages have, so any edit to a message must be repeated here.
TEST(TOFUtilitiesTest, ConstantsOfAnotherFamilyRaiseTheExactMessages) {
    const auto utilities = cal::createCalibrationTOFUtilities();
    const cal::ICalibrationTransformatorPtr tof1 =
        boost::make_shared<FakeTransformator>(cal::createConstantsFunctionalTOF1());
    const cal::ICalibrationTransformatorPtr tof2 =
        boost::make_shared<FakeTransformator>(cal::createConstantsFunctionalTOF2());
    // Left uninitialized because each call is expected to throw, and the values are not read
    // afterwards.
    double c0, c1, c2, c3, dm;
    const std::string tabs5(5, '\t'), tabs12(12, '\t');
    // The last case passes a null transformator, which must end in the same message as a wrong
    // family, not in a null access.
    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { utilities->GetMainCalibConstants(tof2, c0, c1, c2); },
         "mivo::calibration::CalibrationTOFUtilities::GetMainCalibConstants( " + tabs5 +
             "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2)\n: calibration "
             "transformer is not of type ICalibrationConstantsFunctionalTOF1Ptr"},
        {[&] { utilities->GetMainCalibConstants(tof1, c0, c1, c2, c3, dm); },
         "mivo::calibration::CalibrationTOFUtilities::GetMainCalibConstants(" + tabs12 +
             "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2, double & c3, double "
             "& dm)\n: " +
             tabs12 + "calibration transformer is not of type ICalibrationConstantsFunctionalTOF2Ptr."},
        {[&] { utilities->SetMainCalibConstants(tof2, 1, 2, 3); },
         "mivo::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr "
         "transformer, double c0, double c1, double c2)\n: calibration transformer not of type "
         "ICalibrationConstantsFunctionalTOF1Ptr."},
        {[&] { utilities->SetMainCalibConstants(tof1, 1, 2, 3, 4, 5); },
         "mivo::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr "
         "transformer, double c0, double c1, double c2, double c3, double dm)\n: calibration transformer not of "
         "type ICalibrationConstantsFunctionalTOF2Ptr."},
        {[&] { utilities->GetMainCalibConstants(cal::ICalibrationTransformatorPtr(), c0, c1, c2); },
         "mivo::calibration::CalibrationTOFUtilities::GetMainCalibConstants( " + tabs5 +
             "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2)\n: calibration "
             "transformer is not of type ICalibrationConstantsFunctionalTOF1Ptr"},
    };
    // ADD_FAILURE is reached only when the call returns normally. An exception of another type
    // passes the handler and fails the test through the framework.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
}

} // namespace
