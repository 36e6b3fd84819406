// The calibration strategy numbers: one per calibration model, shared by the
// functional constants, the transformators and the transformator text header.
#pragma once

namespace mivo { namespace calibration { namespace CalibrationStrategy {

constexpr int TOF = 1;
constexpr int VINDREL = 2;
constexpr int FTMS = 3;
constexpr int LINEAR = 4;
constexpr int PSD = 6;
constexpr int TELM1 = 7;
constexpr int TOF_TEMPERATURE_COMPENSATED = 9;
constexpr int TELM2 = 10;
constexpr int TOF2 = 12;
constexpr int TOF2_TEMPERATURE_COMPENSATED = 13;

}}} // namespace mivo::calibration::CalibrationStrategy
