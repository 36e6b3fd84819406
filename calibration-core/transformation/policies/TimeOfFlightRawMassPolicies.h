// Raw-mass policies of the time-of-flight models: the flight time as a
// quadratic or cubic polynomial in the signed square root of the mass, and the
// mass shift of the second generation wrapped around either relation.
//
// Every update reads all the views it needs before it writes a coefficient, so
// refused constants leave a policy as it was.
#pragma once

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/transformation/policies/RawMassPolicies.h"

namespace mivo { namespace calibration { namespace Transformation {

[[noreturn]] void throwNotComputationQuadratic();
[[noreturn]] void throwNotComputationCubic();
[[noreturn]] void throwNotComputationShift();
// The plain std::logic_error of a time the quadratic relation cannot reach.
[[noreturn]] void throwComplexValuedSolution();

// The numerically stable root s of c0 + b s + c2 s|s| = t in the signed square
// root s of the mass (for s below 0 the quadratic term changes sign, hence the
// |t - c0|). c1 stands for b squared; sign is the sign of c1. A negative
// discriminant fails (the sink's second argument raises its error); marked
// only, it gives a NaN.
template <class Sink>
inline double stableSquareRootOfMass(double c0, double c1, double c2, double sign, double b, double t,
                                     const Sink& sink) {
    // Both sides are evaluated, so that the choice is a select in a vector loop.
    const double below = c1 - ((t - c0) * 4.0) * c2;
    const double above = c1 - ((c0 - t) * 4.0) * c2;
    const double discriminant = c0 > t ? below : above;
    sink(0 > discriminant, throwComplexValuedSolution);
    const double q = (std::sqrt(discriminant) * sign + b) * -0.5;
    return (c0 - t) / q;
}

// Each root policy's quadratic relation is a specialisation of its own.
template <class Root>
struct RMQuadratic;

// raw = c0 + S(c1 m) + c2 m with S the signed square root, summed left to right
// (the shifted form of the second generation sums the other way round, below).
// b = S(c1), and b squared is taken as c1 itself, so the discriminant uses c1
// exactly.
template <>
struct RMQuadratic<SquareRoot> {
    SquareRoot root;
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    double sign = 1.0;
    double b = 0.0;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        const ICalibrationConstantsFunctionalComputationQuadratic* const quadratic =
            interfaceCast<const ICalibrationConstantsFunctionalComputationQuadratic>(functional.get());
        if (!quadratic)
            throwNotComputationQuadratic();
        c0 = quadratic->GetC0();
        c1 = quadratic->GetC1();
        c2 = quadratic->GetC2();
        sign = c1 < 0 ? -1.0 : 1.0;
        b = root(c1);
    }
    template <class Sink>
    double MassToRaw(double mass, const Sink&) const { return c0 + root(c1 * mass) + c2 * mass; }
    template <class Sink>
    double RawToMass(double raw, const Sink& sink) const {
        return root.Inverse(stableSquareRootOfMass(c0, c1, c2, sign, b, raw, sink));
    }
    double MassToRaw(double mass) const { return MassToRaw(mass, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

template <class Root>
struct RMCubic;

// raw = T(m) = c0 + b s + c2 s^2 + c3 s^3 with s = S(m): the quadratic's
// coefficients plus c3. The inverse starts from the quadratic root, rescales it
// and takes exactly two Newton steps with one derivative: a fixed amount of
// arithmetic per value, accurate near the calibrated range and drifting beyond
// it (the model's usable range bounds the drift).
template <>
struct RMCubic<SquareRoot> : RMQuadratic<SquareRoot> {
    double c3 = 0.0;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        const ICalibrationConstantsFunctionalComputationCubic* const cubic =
            interfaceCast<const ICalibrationConstantsFunctionalComputationCubic>(functional.get());
        if (!cubic)
            throwNotComputationCubic();
        RMQuadratic<SquareRoot>::UpdateFunctionalConstants(functional);
        c3 = cubic->GetC3();
    }
    template <class Sink>
    double MassToRaw(double mass, const Sink&) const {
        const double r = root(mass);
        return ((r * c3 + c2) * r + b) * r + c0;
    }
    // The Newton steps run for every value and are taken only for a start above
    // 0 with c3 not 0, so that the choice is a select in a vector loop.
    template <class Sink>
    double RawToMass(double raw, const Sink& sink) const {
        const double start = stableSquareRootOfMass(c0, c1, c2, sign, b, raw, sink);
        const double atStart = MassToRaw(start * start, sink);
        double s = start * raw / (atStart >= 20.0 ? atStart : 20.0);  // NaN takes the floor
        const double derivative = (3 * c3 * s + 2 * c2) * s + b;
        s = s - (MassToRaw(root.Inverse(s), sink) - raw) / derivative;
        s = s - (MassToRaw(root.Inverse(s), sink) - raw) / derivative;
        return root.Inverse(start > 0 && c3 != 0.0 ? s : start);
    }
    double MassToRaw(double mass) const { return MassToRaw(mass, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

// The inner relation applied to m + dm; the inverse subtracts dm again.
template <class Inner>
struct RMShift {
    double mShift = 0.0;
    Inner inner;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        const ICalibrationConstantsFunctionalComputationShift* const shift =
            interfaceCast<const ICalibrationConstantsFunctionalComputationShift>(functional.get());
        if (!shift)
            throwNotComputationShift();
        const double dm = shift->GetDm();
        Inner updated(inner);
        updated.UpdateFunctionalConstants(functional);
        mShift = dm;
        inner = updated;
    }
    template <class Sink>
    double MassToRaw(double mass, const Sink& sink) const { return inner.MassToRaw(mass + mShift, sink); }
    template <class Sink>
    double RawToMass(double raw, const Sink& sink) const { return inner.RawToMass(raw, sink) - mShift; }
    double MassToRaw(double mass) const { return MassToRaw(mass, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

// The second-generation quadratic sums its terms from the quadratic one down:
// t = (c2 u + S(c1 u)) + c0 with u = m + dm. Floating-point sums depend on their
// order, so each family keeps its own to the last bit.
template <>
template <class Sink>
inline double RMShift<RMQuadratic<SquareRoot>>::MassToRaw(double mass, const Sink&) const {
    const double u = mass + mShift;
    return (inner.c2 * u + inner.root(inner.c1 * u)) + inner.c0;
}

}}} // namespace mivo::calibration::Transformation
