// The transformator template through a test model: constants ownership, index
// offsets, equality, scalar and width conversions, dumps and data parts, and
// the operations that need constants.
#include "tests/support/TemplateTestTransformator.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using test::LinearTestTransformator;

boost::shared_ptr<LinearTestTransformator> model(double c0 = 100, double c1 = 2, double delay = 10, double base = 0.5) {
    return boost::make_shared<LinearTestTransformator>(
        boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(c0, c1),
        boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(delay, base));
}

TEST(TransformatorTest, ConvertsThroughBothPolicies) {
    const auto t = model();
    // raw = 100 + 2 m; dindex = (raw - 10) / 0.5.
    EXPECT_DOUBLE_EQ(t->MassToRaw(5), 110);
    EXPECT_DOUBLE_EQ(t->RawToMass(110), 5);
    EXPECT_DOUBLE_EQ(t->MassToDIndex(5), 200);
    EXPECT_DOUBLE_EQ(t->DIndexToMass(200), 5);
    EXPECT_DOUBLE_EQ(t->IndexToMass(200), 5);
    EXPECT_EQ(t->MassToIndex(5.1), 200);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(2), 11);
    EXPECT_EQ(t->RawToIndex(11.2), 2);
}

} // namespace
