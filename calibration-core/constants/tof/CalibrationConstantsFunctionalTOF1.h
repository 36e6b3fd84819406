// Functional constants of the first-generation time-of-flight models
// (strategy 1): c0, c1 in the stored TOF form, c2 and a calibration mode.
#pragma once

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/FunctionalConstantsBase.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/TOFComputationView.h"
#include "calibration-core/constants/tof/TOFStoredForm.h"

namespace mivo { namespace calibration { namespace Constants {

// The TOF1 interface on the stored fields, without conversion.
typedef TOFStoredForm<ICalibrationConstantsFunctionalTOF1> TOF1StoredForm;

// The same constants as the quadratic computation sees them, with c1 converted from its stored
// form.
typedef TOFComputationView<ICalibrationConstantsFunctionalTOF1, ICalibrationConstantsFunctionalComputationQuadratic>
    TOF1ComputationView;

class CalibrationConstantsFunctionalTOF1 : public TOF1StoredForm,
                                           public TOF1ComputationView,
                                           public FunctionalConstantsBase<CalibrationConstantsFunctionalTOF1,
                                                                          CalibrationStrategy::TOF>,
                                           public virtual ICalibrationSerializationConstants,
                                           public virtual ICalibrationDeserializationConstants {
public:
    // c0 = 0, stored c1 = 1e12 (computation c1 = 1), c2 = 0, calibration mode -1.
    CalibrationConstantsFunctionalTOF1();
    // Expects c1 already in stored form; a computation c1 has to go through convertTOFC1 first.
    // The calibration mode becomes -1.
    CalibrationConstantsFunctionalTOF1(double c0, double storedC1, double c2);
    CalibrationConstantsFunctionalTOF1(double c0, double storedC1, double c2, int calibMode);
    CalibrationConstantsFunctionalTOF1(const CalibrationConstantsFunctionalTOF1&) = default;

    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    // An index offset leaves c0, c1 and c2 as they are; in the linear physical constants it is a0
    // that takes it up.
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override;

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

protected:
    // Gives the computation view access to the stored fields. They are part of this object, so it
    // returns itself, whereas the compensated constants keep theirs in a separate held object.
    const ICalibrationConstantsFunctionalTOF1& storedForm() const override { return *this; }
    ICalibrationConstantsFunctionalTOF1& storedForm() override { return *this; }
};

}}} // namespace mivo::calibration::Constants
