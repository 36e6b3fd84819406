// TOF2 constants: stored c1 behind the cubic view, the shift view, and the
// compensated TOF2 constants seen as TOF2 constants.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2.h"

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace cal = mivo::calibration;

namespace {

// Checks that several interfaces of one constants object read and write the same stored values.
// The cubic view gives 1e12 divided by the stored c1, so a change through either side must show on
// the other. The second test reaches the compensated constants through the same casts.
TEST(TOF2ConstantsTest, CubicViewConvertsTheStoredC1) {
    const auto tof2 = cal::createConstantsFunctionalTOF2();
    const auto view = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationCubic>(tof2);
    ASSERT_TRUE(view);
    EXPECT_EQ(1.0, view->GetC1());
    EXPECT_EQ(1e-12, view->GetC1Squared());
    EXPECT_FALSE(view->IsPlainQuadratic());
    EXPECT_EQ(-1, tof2->GetCalibMode());
    EXPECT_EQ(12, tof2->GetCalibrationStrategy());

    // Writing through the view converts back before storing: 1e12 / 2 = 5e11. c3 and dm pass
    // through unconverted.
    view->SetC1(2.0);
    EXPECT_EQ(5e11, tof2->GetC1());
    view->SetC3(3.0);
    EXPECT_EQ(3.0, tof2->GetC3());
    tof2->SetDm(0.25);
    EXPECT_EQ(0.25, boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationShift>(tof2)->GetDm());

    // A stored 0 is accepted, and the view's division then gives infinity instead of an error.
    tof2->SetC1(0.0);
    EXPECT_EQ(std::numeric_limits<double>::infinity(), view->GetC1());
    EXPECT_EQ(std::numeric_limits<double>::infinity(), view->GetC1Squared());
}

TEST(TOF2ConstantsTest, CompensatedTOF2IsATOF2) {
    // The maker takes c1 in stored form, so 2e11 comes back from GetC1 unchanged; the fifth
    // argument is dm.
    const auto compensated = cal::createConstantsFunctionalTOF2TemperatureCompensation(
        1, 2e11, 3, 4, 5, {20}, cal::TemperatureCompensationMode(2));
    const auto tof2 = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF2>(compensated);
    ASSERT_TRUE(tof2);
    EXPECT_EQ(2e11, tof2->GetC1());
    EXPECT_EQ(5.0, tof2->GetDm());
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::Constants::CalibrationConstantsFunctionalTOF2>(compensated));
    EXPECT_FALSE(boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(compensated));
}

} // namespace
