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

namespace {

// The first point of the walk x, next(x), next(next(x)), ... that converts or
// equals stop (the walk reaches stop and stays there).
template <class Next, class Fails>
double walkToConvertible(double x, double stop, const Next& next, const Fails& fails) {
    for (std::int64_t k = 0; k < kNarrowingLinearSteps; ++k) {
        if (x == stop || !fails(x))
            return x;
        x = next(x);
    }
    // x fails here. Look 1, 2, 4, ... points further until one converts or the
    // walk ends, then bisect the last span (x fails, y converts or is stop).
    for (std::int64_t span = 1;; span *= 2) {
        if (x == stop)
            return x;
        double y = x;
        std::int64_t taken = 0;
        while (taken < span && y != stop) {
            y = next(y);
            ++taken;
        }
        if (y != stop && fails(y)) {
            x = y;
            continue;
        }
        while (taken > 1) {
            const std::int64_t half = taken / 2;
            double middle = x;
            for (std::int64_t i = 0; i < half; ++i)
                middle = next(middle);
            if (fails(middle)) {
                x = middle;
                taken -= half;
            } else {
                y = middle;
                taken = half;
            }
        }
        return y;
    }
}

// A failing end moved toward the other end (direction 1 up, -1 down), never past it.
template <class Fails>
double narrowedEnd(double end, double other, double direction, const Fails& fails) {
    const auto next = [other, direction](double x) {
        x = x + direction * stepAt(x);
        const bool passed = direction > 0 ? x > other : !(x > other);
        return passed ? other : x;
    };
    return walkToConvertible(pulledIn(end), other, next, fails);
}

} // namespace

std::pair<double, double> narrowToConvertibleRange(const ICalibrationTransformator& t,
                                                   std::pair<double, double> range) {
    double lo = range.first;
    double hi = range.second;
    // A NaN end would make every step NaN; such an interval is left as it came.
    if (lo == hi || std::isnan(lo) || std::isnan(hi))
        return range;
    const auto fails = [&t](double mass) { return conversionThrowsAt(t, mass); };
    if (fails(lo))
        lo = narrowedEnd(lo, hi, 1.0, fails);
    if (fails(hi))
        hi = narrowedEnd(hi, lo, -1.0, fails);
    return std::make_pair(lo, hi);
}
}} // namespace mivo::calibration
