// The TRACE record of the batch kernels' target: this test program exports the
// host's configuration hook, so the kernels' logger writes TRACE to standard
// output, which the test captures around the process's first batch.
#include "tests/calibration-core/TimeOfFlightFixtures.h"
#include "tests/support/CapturedOutput.h"

#include "calibration-core/transformation/policies/BatchKernels.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name='out' class='mivo.logging.StdOutSink'/>"
           "<root level='ERROR'><sink ref='out'/></root>"
           "<logger name='mivo.calibration_core.BatchKernels' level='TRACE'/></mivo-logconf>";
}

namespace mivo { namespace calibration { namespace {

TEST(BatchKernelTrace, TheFirstBatchNamesTheTargetOnce) {
    const auto t = boost::make_shared<Transformation::CalibrationTransformatorTOF2Cubic>(
        test::tof2(5, 400, 1e-3, 1e-6, 0.01), test::tofPhysical(10, 1));
    std::vector<double> masses;
    test::CapturedOutput out(1);
    t->IndexRangeToMasses(0, 999, masses);
    t->IndexRangeToMasses(0, 999, masses);
    const std::string text = out.finish();
    const std::string record = std::string("[TRACE] mivo.calibration_core.BatchKernels: Batch conversions run the ") +
                               Functors::kernelTargetName(Functors::supportedKernelTarget()) + " kernels";
    const std::size_t at = text.find(record);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(record, at + 1), std::string::npos) << text;
}

}}} // namespace mivo::calibration
