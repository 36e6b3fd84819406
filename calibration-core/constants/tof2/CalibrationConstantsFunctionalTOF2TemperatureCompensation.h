// Temperature-compensated TOF2 functional constants (strategy 13): the TOF2
// constants (as a base, so every TOF2 consumer accepts them) plus measured
// temperatures, correction factors and a compensation mode.
#pragma once

#include "calibration-core/constants/TemperatureCompensationData.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsFunctionalTOF2TemperatureCompensation : public CalibrationConstantsFunctionalTOF2,
                                                                  public TemperatureCompensationData {
public:
    // The default TOF2 constants, no temperatures or factors, compensation mode 2.
    CalibrationConstantsFunctionalTOF2TemperatureCompensation();
    // c1 in the stored form; calibration mode -1.
    CalibrationConstantsFunctionalTOF2TemperatureCompensation(double c0, double storedC1, double c2, double c3,
                                                              double dm, const std::vector<double>& temperatures,
                                                              const std::vector<double>& correctionFactors,
                                                              ENUM_TEMPERATURE_COMPENSATION_MODE mode);
    CalibrationConstantsFunctionalTOF2TemperatureCompensation(double c0, double storedC1, double c2, double c3,
                                                              double dm, const std::vector<double>& temperatures,
                                                              ENUM_TEMPERATURE_COMPENSATION_MODE mode);
    CalibrationConstantsFunctionalTOF2TemperatureCompensation(
        const CalibrationConstantsFunctionalTOF2TemperatureCompensation&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    // Only against this class: TOF2 equality, equal compensation modes, equal
    // measured temperatures and equal correction factors.
    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    int GetCalibrationStrategy() const override;
    std::string ToString() const override;

    // A reference that is neither TOF2 nor TOF1 raises std::invalid_argument (a
    // TOF1 one gives c3 = dm = 0); no measured temperature, or lists that do
    // not match them, raise std::runtime_error.
    void AdaptToReference(ICalibrationConstantsFunctionalTemperatureCompensationPtr referenceConstants,
                          std::vector<double> referenceTemperatures, std::vector<double> temperatureFactors) override;

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;
};

}}} // namespace mivo::calibration::Constants
