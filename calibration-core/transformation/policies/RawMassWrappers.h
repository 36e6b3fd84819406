// Raw-mass policies built from another one: the inverse, which swaps the roles
// of raw value and m/z (the ion-trap and linear models, whose polynomial gives
// the mass), and the reciprocal, whose inner relation runs on 1/m (the FTMS
// models, whose frequency falls as the mass grows).
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/transformation/policies/FailureSinks.h"

namespace mivo { namespace calibration { namespace Transformation {

// MassToRaw is the inner RawToMass and the other way round.
template <class Inner>
struct RMInverse {
    Inner inner;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        inner.UpdateFunctionalConstants(functional);
    }
    template <class Sink>
    double MassToRaw(double mass, const Sink& sink) const { return inner.RawToMass(mass, sink); }
    template <class Sink>
    double RawToMass(double raw, const Sink& sink) const { return inner.MassToRaw(raw, sink); }
    double MassToRaw(double mass) const { return MassToRaw(mass, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

// raw = inner(1 / m); m = 1 / inner^-1(raw). A mass of 0 or a raw value whose
// inner inverse is 0 gives an infinity, as floating point has it.
template <class Inner>
struct RMReciprocal {
    Inner inner;

    void UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
        inner.UpdateFunctionalConstants(functional);
    }
    template <class Sink>
    double MassToRaw(double mass, const Sink& sink) const { return inner.MassToRaw(1.0 / mass, sink); }
    template <class Sink>
    double RawToMass(double raw, const Sink& sink) const { return 1.0 / inner.RawToMass(raw, sink); }
    double MassToRaw(double mass) const { return MassToRaw(mass, ThrowFailures()); }
    double RawToMass(double raw) const { return RawToMass(raw, ThrowFailures()); }
};

}}} // namespace mivo::calibration::Transformation
