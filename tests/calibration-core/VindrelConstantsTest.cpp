// Ion-trap constants: the raw grid of the physical constants, their raw start
// and index offsets, and the unconverted coefficients of the functional ones.
#include "calibration-core/constants/CalibrationConstantsMakers.h"

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace cal = mivo::calibration;

namespace {

// The begin counts in grid steps and the second number is steps per raw unit. Raw is therefore
// (begin + index) / steps, which gives the linear view a0 = 100 / 4 = 25 and a1 = 1 / 4 = 0.25.
TEST(VindrelConstantsTest, GridGivesRawOffsetAndStep) {
    const auto vindrel = cal::createConstantsPhysicalVindrel(100, 4);
    const auto linear = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalLinear>(vindrel);
    ASSERT_TRUE(linear);
    EXPECT_EQ(25.0, linear->GetA0());
    EXPECT_EQ(0.25, linear->GetA1());
    // The offset is in steps as well, so it is added to the begin without scaling, and the step
    // density stays 4.
    vindrel->AssimilateIndexOffset(2.5);
    EXPECT_EQ(102.5, vindrel->GetBeginRawMass());
    EXPECT_EQ(4.0, vindrel->GetMeasurementsPerRawMass());
}

TEST(VindrelConstantsTest, RawStartPutsIndexZeroAtOrJustBelowRaw) {
    // The new begin keeps the fraction of the old one and is the largest such value not above raw
    // * steps. Begin 0.5 with raw 10.3 and 4 steps: 41.2 - 0.5 = 40.7, floored to 40, plus 0.5 is
    // 40.5. Flooring also holds below zero: -4.4 gives -5, not -4.
    const struct {
        double begin, perRawMass, raw, expected;
    } cases[] = {
        {0, 4, 10.3, 41}, {0, 4, 10.25, 41}, {0.5, 4, 10.3, 40.5}, {0, 4, -1.1, -5}, {7, 2, 0.0, 0}, {7, 2, -0.1, -1},
    };
    for (const auto& c : cases) {
        const auto vindrel = cal::createConstantsPhysicalVindrel(c.begin, c.perRawMass);
        // The huge second argument would show in the result if it took part in it.
        vindrel->SetRawStart(c.raw, 1e300);
        EXPECT_EQ(c.expected, vindrel->GetBeginRawMass()) << c.begin << " " << c.perRawMass << " " << c.raw;
    }
}

TEST(VindrelConstantsTest, RawStartOffTheAxisLeavesTheBegin) {
    const double inf = std::numeric_limits<double>::infinity();
    // No grid position exists for these values, so the call must change nothing and raise no
    // error.
    for (double raw : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        const auto vindrel = cal::createConstantsPhysicalVindrel(3, 4);
        vindrel->SetRawStart(raw, 0);
        EXPECT_EQ(3.0, vindrel->GetBeginRawMass()) << raw;
    }
}

TEST(VindrelConstantsTest, FunctionalViewsAreTheStoredCoefficients) {
    const auto vindrel = cal::createConstantsFunctionalVindrel(1, 3, 5);
    const auto view = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationQuadratic>(vindrel);
    ASSERT_TRUE(view);
    EXPECT_EQ(3.0, view->GetC1());
    // The square is derived from the stored c1, 3 * 3, and spares the quadratic model that
    // product.
    EXPECT_EQ(9.0, view->GetC1Squared());
    EXPECT_TRUE(view->IsPlainQuadratic());
    EXPECT_EQ(2, vindrel->GetCalibrationStrategy());
    EXPECT_EQ(-1, vindrel->GetCalibMode());
}

} // namespace
