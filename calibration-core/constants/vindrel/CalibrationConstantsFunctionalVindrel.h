// Functional constants of the Vindrel ion traps (strategy 2): c0, c1, c2 in the
// quadratic holder, unchanged in every view, and a calibration mode.
#pragma once

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/FunctionalConstantsBase.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/QuadraticFunctionalConstants.h"
#include "calibration-core/constants/vindrel/ICalibrationConstantsFunctionalVindrel.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsFunctionalVindrel : public virtual ICalibrationConstantsFunctionalVindrel,
                                              public virtual ICalibrationSerializationConstants,
                                              public virtual ICalibrationDeserializationConstants,
                                              public virtual QuadraticFunctionalConstants,
                                              public FunctionalConstantsBase<CalibrationConstantsFunctionalVindrel,
                                                                             CalibrationStrategy::VINDREL> {
public:
    // c0 = 0, c1 = 1, c2 = 0, calibration mode -1.
    CalibrationConstantsFunctionalVindrel();
    CalibrationConstantsFunctionalVindrel(double c0, double c1);
    CalibrationConstantsFunctionalVindrel(double c0, double c1, double c2);
    CalibrationConstantsFunctionalVindrel(const CalibrationConstantsFunctionalVindrel&) = default;

    // Exact comparison of the coefficients, unlike the other families.
    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override;

    // c0, c1, c2; the calibration mode is not part of the text.
    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;
};

}}} // namespace mivo::calibration::Constants
