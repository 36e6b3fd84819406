// The second-generation time-of-flight model with a quadratic term in the
// signed square root of the shifted mass m + dm.
#pragma once

#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"
#include "calibration-core/transformation/tof/TimeOfFlightTransformator.h"

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTOF2Quadratic
    : public TimeOfFlightTransformator<CalibrationTransformatorTOF2Quadratic, RMShift<RMQuadratic<SquareRoot>>, TOF2Family> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTOF2Quadratic"; }

    CalibrationTransformatorTOF2Quadratic(ICalibrationConstantsFunctionalTOF2Ptr functional,
                                          ICalibrationConstantsPhysicalTOFPtr physical);
    // Keeps the constants it is handed, which the caller changes no more.
    CalibrationTransformatorTOF2Quadratic(const ICalibrationConstantsFunctionalPtr& functional,
        const ICalibrationConstantsPhysicalPtr& physical, KeepConstants);
    CalibrationTransformatorTOF2Quadratic(const CalibrationTransformatorTOF2Quadratic& other);

    // The mass interval around mass in which the flight time increases
    // strictly, with its ends pulled in to where both conversions work.
    std::pair<double, double> monotonicMassRange(double mass) const override;
};

}}} // namespace mivo::calibration::Transformation
