// Functional constants of the plain linear model (strategy 4): c0 and c1 in the
// linear holder, unchanged in every view, and a calibration mode.
#pragma once

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/FunctionalConstantsBase.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/LinearFunctionalConstants.h"
#include "calibration-core/constants/linear/ICalibrationConstantsFunctionalLinear.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsFunctionalLinear : public virtual ICalibrationConstantsFunctionalLinear,
                                             public virtual ICalibrationSerializationConstants,
                                             public virtual ICalibrationDeserializationConstants,
                                             public virtual LinearFunctionalConstants,
                                             public FunctionalConstantsBase<CalibrationConstantsFunctionalLinear,
                                                                            CalibrationStrategy::LINEAR> {
public:
    // c0 = 0, c1 = 1, calibration mode -1.
    CalibrationConstantsFunctionalLinear();
    CalibrationConstantsFunctionalLinear(double c0, double c1);
    CalibrationConstantsFunctionalLinear(const CalibrationConstantsFunctionalLinear&) = default;

    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override;

    // The family interface and the linear view are the same holder fields.
    double GetC0() const override { return LinearFunctionalConstants::GetC0(); }
    void SetC0(const double& c0) override { LinearFunctionalConstants::SetC0(c0); }
    double GetC1() const override { return LinearFunctionalConstants::GetC1(); }
    void SetC1(const double& c1) override { LinearFunctionalConstants::SetC1(c1); }

    // c0 and c1 only; the calibration mode is not part of the text.
    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;
};

}}} // namespace mivo::calibration::Constants
