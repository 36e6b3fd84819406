// The raw-mass relation of the quadratic FTMS model on x = 1/m, and its
// "flipped, continued" solver: it always takes the root (-b + sqrt(D)) / (2a),
// and where the discriminant is negative it continues that branch smoothly, so
// that every raw value gets a number; only the degenerate linear case fails.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/transformation/policies/FailureSinks.h"

#include <cmath>

namespace mivo { namespace calibration { namespace Transformation {

// std::runtime_error "Case b*x + c with negative slope." and "Polynomial is constant.".
[[noreturn]] void throwNegativeSlope();
[[noreturn]] void throwConstantPolynomial();

// a x^2 + b x + c = 0 as described above. For a = 0 the linear case b x + c = 0:
// x = -(c / b) when b > 0; it fails with negative slope when b < 0 and as
// constant when b is 0 or NaN. Every candidate is evaluated and the result is
// selected from them, so that a vector loop takes the solver whole.
template <class Sink>
inline double solveFlippedContinuedQuadraticEquation(double a, double b, double c, const Sink& sink) {
    sink(a == 0 && b < 0, throwNegativeSlope);
    sink(a == 0 && !(b > 0) && !(b < 0), throwConstantPolynomial);
    const double linear = -(c / b);
    const double d = b * b - (a * 4) * c;
    const double s = std::sqrt(d >= 0 ? d : -d);
    const double real = b >= 0 ? c / (-0.5 * (s + b)) : -0.5 * (b - s) / a;
    const double continued = b <= 0 ? (c - b * b / (2 * a)) / (-0.5 * (s - b)) : -(0.5 * (b + s) / a);
    return a == 0 ? linear : d >= 0 ? real : continued;
}
inline double solveFlippedContinuedQuadraticEquation(double a, double b, double c) {
    return solveFlippedContinuedQuadraticEquation(a, b, c, ThrowFailures());
}

// raw = c2 x^2 + (c1 x + c0); x from raw by the solver above. c0 and c1 come
// from the linear computation view, c2 from the quadratic one.
struct RMQuadraticTilt {
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;

    // std::invalid_argument when the constants lack the quadratic computation view.
    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional);
    template <class Sink>
    double MassToRaw(double x, const Sink&) const { return c2 * x * x + (c1 * x + c0); }
    template <class Sink>
    double RawToMass(double raw, const Sink& sink) const {
        return solveFlippedContinuedQuadraticEquation(c2, c1, c0 - raw, sink);
    }
    double MassToRaw(double x) const { return MassToRaw(x, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

}}} // namespace mivo::calibration::Transformation
