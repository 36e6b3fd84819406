// Functional constants of the FTMS calib modes 0 and 4 (strategy 3): beta and
// freq high in the linear holder (c0 = minus beta, c1 = freq high).
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/LinearFunctionalConstants.h"
#include "calibration-core/constants/ftms/FTMSFunctionalConstantsBase.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsFunctionalFTMS04 : public virtual ICalibrationConstantsFunctionalFTMS04,
                                             public virtual ICalibrationSerializationConstants,
                                             public virtual ICalibrationDeserializationConstants,
                                             public virtual LinearFunctionalConstants,
                                             public FTMSFunctionalConstantsBase<CalibrationConstantsFunctionalFTMS04> {
public:
    // beta = -0 (c0 = 0), freq high 1, calib mode 0, ftms raw mode 0.
    CalibrationConstantsFunctionalFTMS04();
    CalibrationConstantsFunctionalFTMS04(double beta, double freqHigh);
    // The calib mode is taken as given here; only SetCalibMode checks it.
    CalibrationConstantsFunctionalFTMS04(double beta, double freqHigh, int calibMode);
    CalibrationConstantsFunctionalFTMS04(const CalibrationConstantsFunctionalFTMS04&) = default;

    // 0 or 4, else std::invalid_argument and the mode is kept.
    void SetCalibMode(const int& calibMode) override;
    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    std::string ToString() const override;

    double GetBeta() const override { return -GetC0(); }
    void SetBeta(const double& beta) override { SetC0(-beta); }
    double GetFreqHigh() const override { return GetC1(); }
    void SetFreqHigh(const double& freqHigh) override { SetC1(freqHigh); }

    // Writes 0, beta, freq high, 0; the reader takes calib and raw mode from
    // the physical text that follows.
    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;
};

}}} // namespace mivo::calibration::Constants
