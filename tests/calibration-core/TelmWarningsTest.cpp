// The WARN records of the TOF/TOF polynomial and model: this test program
// exports the host's configuration hook, so their loggers write to standard
// output, which the test captures around one call.
#include "TimeOfFlightFixtures.h"
#include "tests/support/CapturedOutput.h"

#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM2.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>

// The C linkage keeps the symbol name unmangled, and the attributes keep it exported and in the
// binary although nothing here calls it. The root level ERROR silences other loggers' warnings, so
// the captured text holds WARN records of the Telm2 logger alone.
extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name='out' class='mivo.logging.StdOutSink'/>"
           "<root level='ERROR'><sink ref='out'/></root>"
           "<logger name='mivo.calibration_core.Telm2Transformator' level='WARN'/></mivo-logconf>";
}

namespace mivo { namespace calibration { namespace {

namespace tr = Transformation;

// Start of an expected record, up to the message. The logger name must match the one raised to
// WARN in the configuration above, or the searches find nothing.
const std::string kWarn = "[WARN ] mivo.calibration_core.Telm2Transformator: ";

ICalibrationPolynomialSimplePtr simple(const std::vector<double>& c, double mass, double lo, double hi) {
    return boost::make_shared<tr::CalibrationPolynomialSimple>(c, mass, lo, hi);
}

// [10, 20] and [50, 60] have no value in common, so the function falls back to the first range
// instead of throwing. The capture is finished before the checks, so that it covers just the call.
TEST(TelmWarnings, DisjointRangesTakeTheFirstParentsRangeWithAWarning) {
    test::CapturedOutput out(1);
    const std::pair<double, double> range =
        tr::telm2::interpolateVaskPrototypeMinMaxArg(1000, {10, 20}, 4000, {50, 60}, 1000);
    const std::string text = out.finish();
    EXPECT_EQ(std::make_pair(10.0, 20.0), range);
    EXPECT_NE(std::string::npos, text.find(kWarn + "Strange calibration. Can't determine a common w range during "
                                                   "interpolation. Using that of the first polynomial at "
                                                   "M=1.000000e+03\n"))
        << text;
}

// The ignore flag is left unset on purpose, as that is what triggers the warning during
// construction. Each step has its own capture, so a record can be assigned to the call that wrote
// it.
TEST(TelmWarnings, ModelWarnsOnIndexBoundsFunctionalConstantsAndCalibMode) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
    p->SetParentPolynomials({simple({10, 2}, 1000, 0, 100)});
    p->SetGlobalPolynomial(simple({0, 1}, 1000, 0, 5000));
    p->SetMeasuredParentMass(1000);
    const ICalibrationTransformatorPtr tof = boost::make_shared<tr::CalibrationTransformatorTOFLinear>(
        test::tof1(0, 1e6, 0), test::tofPhysical());
    test::CapturedOutput built(1);
    const auto t = boost::make_shared<tr::CalibrationTransformatorTELM2>(p, tof);
    EXPECT_NE(std::string::npos,
              built.finish().find(kWarn + "InitData(): case 'IgnoreIndexBounds == false'. Should not occur in actual "
                                          "data. This case was never handled well.\n"));

    test::CapturedOutput calls(1);
    // Setting mode 0 must stay silent; this is the counterpart to mode 1 below.
    t->SetCalibMode(0);
    const std::string quiet = calls.finish();
    EXPECT_EQ(std::string::npos, quiet.find(kWarn)) << quiet;

    test::CapturedOutput more(1);
    t->SetCalibMode(1);
    // The call warns but still returns an object, so callers need not expect null here.
    EXPECT_TRUE(t->GetFunctionalConstants());
    const std::string text = more.finish();
    EXPECT_NE(std::string::npos, text.find(kWarn + "Telm2 CalibMode != 0 encountered. Entering possibly inconsistent "
                                                   "and untested code paths.\n"));
    EXPECT_NE(std::string::npos, text.find(kWarn + "GetFunctionalConstants(): the Telm2 transformator has no "
                                                   "dedicated functional-constants object.\n"));
}

// T(w) = 10 + 2 w - 0.05 w^2 rises at the middle of [1, 30] but turns at w = 20.
TEST(TelmWarnings, TimePolynomialTurningInsideItsRangeIsBuiltWithAWarning) {
    const ICalibrationTransformatorPtr tof = boost::make_shared<tr::CalibrationTransformatorTOFLinear>(
        test::tof1(0, 1e6, 0), test::tofPhysical());
    const std::string warning = kWarn + "Polynomial has local extrema inside boundaries.\n";
    // The slope is 2 - 0.1 w: 0.45 at the middle, 15.5, but zero at 20, so a check at the middle
    // alone would miss the turn. Mass 100 means w = 10, giving 10 + 20 - 5 = 25, or 30 without the
    // quadratic term.
    const struct {
        std::vector<double> time;
        bool warns;
        double timeOf100;  // T(10)
    } cases[] = {{{10, 2, -0.05}, true, 25}, {{10, 2}, false, 30}};
    for (const auto& c : cases) {
        const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
        p->SetParentPolynomials({simple(c.time, 1000, 1, 30)});
        p->SetGlobalPolynomial(simple({0, 1}, 1000, 0, 5000));
        p->SetMeasuredParentMass(1000);
        // Keeps the index-bounds warning out of the captured text.
        p->SetIgnoreIndexBounds(true);
        test::CapturedOutput out(1);
        const auto t = boost::make_shared<tr::CalibrationTransformatorTELM2>(p, tof);
        const std::string text = out.finish();
        // Comparing two booleans covers both cases: the warning must appear for the first
        // polynomial and must be absent for the second.
        EXPECT_EQ(c.warns, text.find(warning) != std::string::npos) << text;
        // The model remains usable after the warning: mass 100 lies on the rising branch, before
        // the turn.
        EXPECT_NEAR(c.timeOf100, t->MassToRaw(100), 1e-9);
    }
}

}}} // namespace mivo::calibration
