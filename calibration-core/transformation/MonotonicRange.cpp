// Monotonic and convertible mass ranges, shared by the time-of-flight models.
#include "calibration-core/transformation/MonotonicRange.h"

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"
#include "math-base/MonotonicPolyRange.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace mivo { namespace calibration {

namespace {

const logging::Logger& rangeLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.calibration_core.monotonicPolySqrtRange");
    return logger;
}

double pulledIn(double end) {
    if (end == -INFINITY)
        return -DBL_MAX;
    if (end == INFINITY)
        return DBL_MAX;
    return end;
}

double stepAt(double x) { return std::max(0.1, std::fabs(x) * 1e-5); }

} // namespace

std::pair<double, double> monotonicPolyShiftedSqrtRange(const vigra::Polynomial<double>& p, double m, double m0) {
    if (m + m0 < 0)
        MIVO_THROW(std::runtime_error("Mass->time mapping not defined for specified value of 'm0'"));
    std::pair<double, double> x = math::monotonicPolyRange(p, std::sqrt(m + m0));
    logging::LogRecord(rangeLogger(), logging::Level::TRACE)
        << "Calculated monotonic x range is: [" << x.first << "," << x.second << "]";
    if (x.first < 0)
        x.first = 0;
    const std::pair<double, double> mass(std::pow(x.first, 2.0) - m0, std::pow(x.second, 2.0) - m0);
    logging::LogRecord(rangeLogger(), logging::Level::TRACE)
        << "Calculated monotonic mass range is: [" << mass.first << "," << mass.second << "]";
    return mass;
}

bool conversionThrowsAt(const ICalibrationTransformator& t, double mass) {
    try {
        t.RawToMass(t.MassToRaw(mass));
        return false;
    } catch (...) {
        return true;
    }
}

std::pair<double, double> narrowToConvertibleRange(const ICalibrationTransformator& t, std::pair<double, double> range) {
    double lo = range.first;
    double hi = range.second;
    // A NaN end would make every step NaN; such an interval is left as it came.
    if (lo == hi || std::isnan(lo) || std::isnan(hi))
        return range;
    if (conversionThrowsAt(t, lo)) {
        lo = pulledIn(lo);
        std::int64_t steps = 0;
        while (lo != hi && conversionThrowsAt(t, lo)) {
            if (++steps > kMaxNarrowingSteps) {
                lo = hi;
                break;
            }
            lo = lo + stepAt(lo);
            if (lo > hi)
                lo = hi;
        }
    }
    if (conversionThrowsAt(t, hi)) {
        hi = pulledIn(hi);
        if (lo == hi)
            return std::make_pair(lo, hi);
        std::int64_t steps = 0;
        while (lo != hi && conversionThrowsAt(t, hi)) {
            if (++steps > kMaxNarrowingSteps) {
                hi = lo;
                break;
            }
            hi = hi - stepAt(hi);
            if (!(hi > lo))
                hi = lo;
        }
    }
    return std::make_pair(lo, hi);
}

}} // namespace mivo::calibration
