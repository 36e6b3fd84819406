// Constants setters that try new constants on copies first: the
// constants-setting hook on a copy, then the raw-mass or raw-index policy on a
// copy, and only when both accept them the template stores and applies them.
// Refused constants thus leave the model as it was, instead of holding new
// constants beside the old coefficients.
#pragma once

#include "calibration-core/Clone.h"
#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"

namespace mivo { namespace calibration { namespace Transformation {

// Base is a Transformator instance; its constructors are taken over as they are.
template <class Base>
class ValidatedSetters : public Base {
public:
    void AdoptFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        if (constants) {
            const ICalibrationConstantsFunctionalPtr trial = calibration::Clone(constants);
            this->m_constantsSetting(trial, calibration::Clone(this->m_physical));
            auto probe = this->m_rawMass;
            probe.UpdateFunctionalConstants(trial);
        }
        Base::AdoptFunctionalConstants(constants);
    }
    void AdoptPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        if (constants) {
            const ICalibrationConstantsPhysicalPtr trial = calibration::Clone(constants);
            this->m_constantsSetting(calibration::Clone(this->m_functional), trial);
            auto probe = this->m_rawIndex;
            probe.UpdatePhysicalConstants(trial);
        }
        Base::AdoptPhysicalConstants(constants);
    }

protected:
    using Base::Base;
};

}}} // namespace mivo::calibration::Transformation
