// Functional constants of the FTMS calib modes 1, 3, 5 and 6 (strategy 3):
// alpha, beta and freq high in the quadratic holder (c2, c0, c1), unscaled.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/QuadraticFunctionalConstants.h"
#include "calibration-core/constants/ftms/FTMSFunctionalConstantsBase.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsFunctionalFTMS1356 : public virtual ICalibrationConstantsFunctionalFTMS1356,
                                               public virtual ICalibrationSerializationConstants,
                                               public virtual ICalibrationDeserializationConstants,
                                               public virtual QuadraticFunctionalConstants,
                                               public FTMSFunctionalConstantsBase<
                                                   CalibrationConstantsFunctionalFTMS1356> {
public:
    // c0 = 0, c1 = 1, c2 = 0, quadratic flag false, calib mode 1.
    CalibrationConstantsFunctionalFTMS1356();
    // calib mode 1, 3, 5 or 6, else std::invalid_argument; the quadratic flag
    // is set for 3 and 6.
    CalibrationConstantsFunctionalFTMS1356(double alpha, double beta, double freqHigh, int calibMode);
    CalibrationConstantsFunctionalFTMS1356(const CalibrationConstantsFunctionalFTMS1356&) = default;

    // 1, 3, 5 or 6, else std::invalid_argument; the quadratic flag stays.
    void SetCalibMode(const int& calibMode) override;
    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    std::string ToString() const override;

    void SetQuadraticFlag(bool quadratic) override { SetPlainQuadratic(quadratic); }

    // Writes alpha, beta, freq high, the flag; the reader takes calib and raw
    // mode from the physical text that follows.
    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;
};

}}} // namespace mivo::calibration::Constants
