// The TRACE records of the cubic TOF2 model's ranges: this test program exports
// the host's configuration hook, so the model's logger writes TRACE to standard
// output, which the test captures around one call.
#include "tests/calibration-core/TimeOfFlightFixtures.h"
#include "tests/support/CapturedOutput.h"

#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name='out' class='mivo.logging.StdOutSink'/>"
           "<root level='ERROR'><sink ref='out'/></root>"
           "<logger name='mivo.calibration_core.CalibrationTransformatorTOF2Cubic' level='TRACE'/></mivo-logconf>";
}

namespace mivo { namespace calibration { namespace {

using Transformation::CalibrationTransformatorTOF2Cubic;

const std::string kMarker = "[TRACE] mivo.calibration_core.CalibrationTransformatorTOF2Cubic: ";

// Each record in turn, each after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& records) {
    std::size_t at = 0;
    for (const std::string& record : records) {
        const std::size_t found = text.find(kMarker + record, at);
        ASSERT_NE(found, std::string::npos) << "missing " << record << " in\n" << text;
        at = found + record.size();
    }
}

TEST(TOF2CubicTrace, RoundOffHandlingNamesTheRootsTheTimesAndTheChosenEnd) {
    const auto t =
        boost::make_shared<CalibrationTransformatorTOF2Cubic>(test::tof2(1000, 1e6, 1, 0.01), test::tofPhysical());
    test::CapturedOutput out(1);
    EXPECT_EQ(t->exactRawToMass(11110, 200, 1000), 200);
    const std::string text = out.finish();
    // The one real root, s = 10 up to rounding (mass 100), lies outside the range;
    // the times are those of masses 200 and 1000.
    expectInOrder(text, {"Round-off handling; roots = 9.999999999999998 \n",
                         "- time = 11110, 15370.41989497841314, 33939.004367700632429\n",
                         "- choosing lower boundary.\n"});
}

TEST(TOF2CubicTrace, UsableRangeRecordsEveryStep) {
    const auto t =
        boost::make_shared<CalibrationTransformatorTOF2Cubic>(test::tof2(0, 1e4, -1, 0.001), test::tofPhysical());
    test::CapturedOutput out(1);
    t->usableMassRange(100, 1e-6);
    const std::string text = out.finish();
    expectInOrder(text, {"usableMassRange() for 0 100000000 -1 0.0010000000000000000208 0\n",
                         "monotonic range approx = [ 0 / 2500 ]\n", "       monotonic range = [ 0 / 2500 ]\n",
                         "     time range approx = [ 0 / 2500 ]\n", "      time range exact = [ 0 / 2625 ]\n",
                         "     usable time range = [ 0 / 2500 ]\n", "[ 0 / ", "Restricted round-trip error => [ 1 / "});
}

}}} // namespace mivo::calibration
