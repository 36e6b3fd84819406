// The first-generation time-of-flight model without a quadratic term: the flight
// time grows with the signed square root of the mass, t = c0 + S(c1 m).
#pragma once

#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"
#include "calibration-core/transformation/tof/TimeOfFlightTransformator.h"

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTOFLinear
    : public TimeOfFlightTransformator<CalibrationTransformatorTOFLinear, RMLinear<SquareRoot>, TOF1Family> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTOFLinear"; }

    CalibrationTransformatorTOFLinear(ICalibrationConstantsFunctionalPtr functional, ICalibrationConstantsPhysicalPtr physical);
    // Keeps the constants it is handed, which the caller changes no more.
    CalibrationTransformatorTOFLinear(const ICalibrationConstantsFunctionalPtr& functional,
        const ICalibrationConstantsPhysicalPtr& physical, KeepConstants);
    CalibrationTransformatorTOFLinear(const CalibrationTransformatorTOFLinear& other);

    // The mass interval around mass in which the flight time increases
    // strictly.
    std::pair<double, double> monotonicMassRange(double mass) const override;
};

}}} // namespace mivo::calibration::Transformation
