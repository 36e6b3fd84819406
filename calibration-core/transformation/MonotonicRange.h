// The mass-range helpers of the time-of-flight models: the monotonic m/z
// interval of a polynomial in the square root of a shifted mass, and the
// narrowing of an m/z interval to ends at which m/z -> raw -> m/z converts.
#pragma once

#include <vigra/polynomial.hxx>

#include <cstdint>
#include <utility>

namespace mivo { namespace calibration {

class ICalibrationTransformator;

// The m/z interval around m in which raw = p(sqrt(m/z + m0)) increases strictly.
// m + m0 below 0 raises std::runtime_error; the errors of the polynomial range
// pass through.
std::pair<double, double> monotonicPolyShiftedSqrtRange(const vigra::Polynomial<double>& p, double m, double m0);

// Whether MassToRaw at mass, or RawToMass of its result, throws anything.
bool conversionThrowsAt(const ICalibrationTransformator& t, double mass);

// Each end that fails the conversion test walks inward (steps of 0.1, or 1e-5
// of its magnitude beyond 1e4) to the first point of that walk that converts,
// or to the other end; infinite failing ends start from the largest finite
// double. The first kNarrowingLinearSteps points are all tested; beyond them
// the walk is searched by doubling and bisection, which finds the same point
// when the failing stretch is contiguous and keeps the number of conversions
// logarithmic (a walk down from the largest double has about 10^8 points). An
// interval with a NaN end is returned as it is.
std::pair<double, double> narrowToConvertibleRange(const ICalibrationTransformator& t, std::pair<double, double> range);

constexpr std::int64_t kNarrowingLinearSteps = 1000;

}} // namespace mivo::calibration
