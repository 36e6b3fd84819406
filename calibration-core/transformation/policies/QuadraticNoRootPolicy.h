// The quadratic raw-mass policy without a square root: y = c0 + c1 * x + c2 * x^2
// and its numerically stable inverse. The ion-trap quadratic model uses it
// inverted, so that the mass is the polynomial of the raw value.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"

#include <cmath>

namespace mivo { namespace calibration { namespace Transformation {

// The plain-polynomial case of the quadratic relation. It takes c0, c1, c2 and
// the sign of c1 exactly as the time-of-flight (square-root) case reads them,
// and shares that case's errors; b of that case is not used here.
template <>
struct RMQuadratic<NoSquareRoot> : private RMQuadratic<SquareRoot> {
    using RMQuadratic<SquareRoot>::c0;
    using RMQuadratic<SquareRoot>::c1;
    using RMQuadratic<SquareRoot>::c2;
    using RMQuadratic<SquareRoot>::sign;  // of c1; +1 for c1 = 0
    double c1Squared = 0.0;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        RMQuadratic<SquareRoot>::UpdateFunctionalConstants(functional);
        c1Squared = c1 * c1;
    }

    // ((x * x) * c2 + x * c1) + c0, in this order.
    template <class Sink>
    double MassToRaw(double x, const Sink&) const { return (x * x) * c2 + x * c1 + c0; }

    // The root of c2 r^2 + c1 r + (c0 - y) = 0 that tends to (y - c0) / c1 as
    // c2 tends to 0, in the form without cancellation; the other root is never
    // returned. c1 = c2 = 0 divides by zero without an error.
    template <class Sink>
    double RawToMass(double y, const Sink& sink) const {
        const double disc = c1Squared + 4.0 * c2 * (y - c0);
        sink(disc < 0, throwComplexValuedSolution);
        const double q = -0.5 * (sign * std::sqrt(disc) + c1);
        return (c0 - y) / q;
    }
    double MassToRaw(double x) const { return MassToRaw(x, ThrowFailures()); }
    double RawToMass(double y) const { return RawToMass(y, ThrowFailures()); }
};

}}} // namespace mivo::calibration::Transformation
