// The TRACE records of the shifted square-root range: this test program exports
// the host's configuration hook, so the range's logger writes TRACE to standard
// output, which the test captures around one call.
#include "calibration-core/transformation/MonotonicRange.h"
#include "tests/support/CapturedOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name='out' class='mivo.logging.StdOutSink'/>"
           "<root level='ERROR'><sink ref='out'/></root>"
           "<logger name='mivo.calibration_core.monotonicPolySqrtRange' level='TRACE'/></mivo-logconf>";
}

namespace mivo { namespace calibration { namespace {

TEST(MonotonicRangeTrace, LogsTheRootRangeAndTheMassRange) {
    // p' = -(x - 2)(x - 5): x range (2, 5), mass range (4 - m0, 25 - m0).
    const std::vector<double> c{0, -10, 3.5, -1.0 / 3};
    const vigra::Polynomial<double> p(c.begin(), 3);
    test::CapturedOutput out(1);
    monotonicPolyShiftedSqrtRange(p, 8.5, 0.5);
    const std::string text = out.finish();
    const std::string marker = "[TRACE] mivo.calibration_core.monotonicPolySqrtRange: ";
    const std::size_t first = text.find(marker + "Calculated monotonic x range is: [2,5]");
    const std::size_t second = text.find(marker + "Calculated monotonic mass range is: [3.5,24.5]");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second) << text;
}

}}} // namespace mivo::calibration
