// The first-generation time-of-flight model with a term linear in the mass:
// t = c0 + S(c1 m) + c2 m, inverted through the stable root of the quadratic.
#pragma once

#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"
#include "calibration-core/transformation/tof/TimeOfFlightTransformator.h"

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTOFQuadratic
    : public TimeOfFlightTransformator<CalibrationTransformatorTOFQuadratic, RMQuadratic<SquareRoot>, TOF1Family> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTOFQuadratic"; }

    CalibrationTransformatorTOFQuadratic(ICalibrationConstantsFunctionalPtr functional, ICalibrationConstantsPhysicalPtr physical);
    // Keeps the constants it is handed, which the caller changes no more.
    CalibrationTransformatorTOFQuadratic(const ICalibrationConstantsFunctionalPtr& functional,
        const ICalibrationConstantsPhysicalPtr& physical, KeepConstants);
    CalibrationTransformatorTOFQuadratic(const CalibrationTransformatorTOFQuadratic& other);

    // The mass interval around mass in which the flight time increases
    // strictly, with its ends pulled in to where both conversions work.
    std::pair<double, double> monotonicMassRange(double mass) const override;
};

}}} // namespace mivo::calibration::Transformation
