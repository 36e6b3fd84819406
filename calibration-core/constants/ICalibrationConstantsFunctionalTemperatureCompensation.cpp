// Conversion of stored compensation-mode integers into the enumeration.
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration {

// Turns an integer into a compensation mode by a range check and a cast, which works because the
// enumerators run from 0 to 3 without a gap: 3 gives COMPENSATED_SEVERAL_SENSORS, while -1 and 4
// raise. A new enumerator needs the upper bound raised too.
ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE
ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(int mode) {
    if (mode < 0 || mode > 3)
        MIVO_THROW(std::runtime_error(
            "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such "
            "compensation mode: " +
            std::to_string(mode)));
    return static_cast<ENUM_TEMPERATURE_COMPENSATION_MODE>(mode);
}

}} // namespace mivo::calibration
