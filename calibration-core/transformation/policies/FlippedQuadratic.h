// The raw-mass relation of the quadratic FTMS model on x = 1/m, and its
// "flipped, continued" solver: it always takes the root (-b + sqrt(D)) / (2a),
// and where the discriminant is negative it continues that branch smoothly, so
// that every raw value gets a number; only the degenerate linear case fails.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"

#include <cmath>

namespace mivo { namespace calibration { namespace Transformation {

// b x + c = 0 for a = 0: x = -(c / b) when b > 0; std::runtime_error
// "Case b*x + c with negative slope." when b < 0, "Polynomial is constant." when b = 0.
double solveFlippedContinuedQuadraticEquationDegenerate(double b, double c);

// a x^2 + b x + c = 0 as described above.
inline double solveFlippedContinuedQuadraticEquation(double a, double b, double c) {
    if (a == 0)
        return solveFlippedContinuedQuadraticEquationDegenerate(b, c);
    const double d = b * b - (a * 4) * c;
    if (d >= 0) {
        const double s = std::sqrt(d);
        return b >= 0 ? c / (-0.5 * (s + b)) : -0.5 * (b - s) / a;
    }
    const double s = std::sqrt(-d);
    return b <= 0 ? (c - b * b / (2 * a)) / (-0.5 * (s - b)) : -(0.5 * (b + s) / a);
}

// raw = c2 x^2 + (c1 x + c0); x from raw by the solver above. c0 and c1 come
// from the linear computation view, c2 from the quadratic one.
struct RMQuadraticTilt {
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;

    // std::invalid_argument when the constants lack the quadratic computation view.
    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional);
    double MassToRaw(double x) const { return c2 * x * x + (c1 * x + c0); }
    double RawToMass(double raw) const { return solveFlippedContinuedQuadraticEquation(c2, c1, c0 - raw); }
};

}}} // namespace mivo::calibration::Transformation
