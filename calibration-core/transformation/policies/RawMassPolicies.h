// Raw-mass policies of the transformator template: the relation between a raw
// axis value (time, raw mass) and m/z, with the root policies that give the
// time-of-flight models their signed square root.
//
// An RM policy offers:
//   void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr&);
//       derive the coefficients from the stored constants; std::invalid_argument
//       (through MIVO_THROW) when they lack the computation view it needs, the
//       old coefficients then stay;
//   double MassToRaw(double mass) const;   pure arithmetic on the coefficients
//   double RawToMass(double raw) const;    may throw where a raw value has no mass
// and both conversions once more with a failure sink as the second argument
// (FailureSinks.h), the form the batch kernels compile into their vector loops:
// the same arithmetic without branches out, each failing condition handed to
// the sink. The one-argument forms are the sink forms with ThrowFailures.
#pragma once

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/transformation/policies/FailureSinks.h"

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

#include <boost/pointer_cast.hpp>

#include <cmath>

namespace mivo { namespace calibration { namespace Transformation {

// The signed square root and its inverse, the signed square. Written without a
// branch so that vector loops take it: copysign(sqrt(|x|), x) is -sqrt(-x) below
// 0 and sqrt(x) elsewhere to the bit, signed zeros and NaNs included.
struct SquareRoot {
    double operator()(double x) const { return std::copysign(std::sqrt(std::fabs(x)), x); }
    double Inverse(double s) const { return s * std::fabs(s); }
};

// The identity both ways.
struct NoSquareRoot {
    double operator()(double x) const { return x; }
    double Inverse(double s) const { return s; }
};

[[noreturn]] void throwNotComputationLinear();

// raw = c0 + Root(c1 * m); m = Root^-1(raw - c0) / c1.
template <class Root>
struct RMLinear {
    Root root;
    double c0 = 0.0;
    double c1 = 0.0;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        const ICalibrationConstantsFunctionalComputationLinear* const linear =
            interfaceCast<const ICalibrationConstantsFunctionalComputationLinear>(functional.get());
        if (!linear)
            throwNotComputationLinear();
        c0 = linear->GetC0();
        c1 = linear->GetC1();
    }
    template <class Sink>
    double MassToRaw(double mass, const Sink&) const { return c0 + root(c1 * mass); }
    template <class Sink>
    double RawToMass(double raw, const Sink&) const { return root.Inverse(raw - c0) / c1; }
    double MassToRaw(double mass) const { return MassToRaw(mass, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

}}} // namespace mivo::calibration::Transformation
