// Temperature-compensated TOF1 and TOF2 functional constants: the temperatures
// measured with a spectrum, the correction factors, the compensation mode, and
// the adaptation of a reference calibration to the measured temperatures.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace mivo { namespace calibration {

class ICalibrationConstantsFunctionalTemperatureCompensation;
typedef boost::shared_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>
    ICalibrationConstantsFunctionalTemperatureCompensationPtr;

class ICalibrationConstantsFunctionalTemperatureCompensation : public virtual ICalibrationConstantsFunctional {
public:
    // Fixed 32 bits: stored texts and blocks may carry any integer, which is
    // kept as it is (only compensationModeFromInt checks).
    enum ENUM_TEMPERATURE_COMPENSATION_MODE : std::int32_t {
        NO_COMPENSATION = 0,
        COMPENSATED_ONE_SENSOR = 1,
        TEMPERATURES_MEASURED = 2,
        COMPENSATED_SEVERAL_SENSORS = 3
    };

    virtual std::vector<double> GetTemperatures() const = 0;
    virtual void SetTemperatures(const std::vector<double>& temperatures) = 0;
    virtual std::vector<double> GetCorrectionFactors() const = 0;
    virtual void SetCorrectionFactors(const std::vector<double>& correctionFactors) = 0;
    virtual bool IsCompensationModeOneOrThree() const = 0;
    virtual ENUM_TEMPERATURE_COMPENSATION_MODE GetCompensationMode() const = 0;
    virtual void SetCompensationMode(ENUM_TEMPERATURE_COMPENSATION_MODE mode) = 0;
    virtual void AdaptToReference(ICalibrationConstantsFunctionalTemperatureCompensationPtr referenceConstants,
                                  std::vector<double> referenceTemperatures,
                                  std::vector<double> temperatureFactors) = 0;

    // 0 to 3 as the enum; anything else raises std::runtime_error.
    static ENUM_TEMPERATURE_COMPENSATION_MODE compensationModeFromInt(int mode);
};

}} // namespace mivo::calibration
