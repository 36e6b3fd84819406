// The second-generation time-of-flight model without a quadratic term: the
// flight time grows with the signed square root of the shifted mass m + dm.
#pragma once

#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"
#include "calibration-core/transformation/tof/TimeOfFlightTransformator.h"

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTOF2Linear
    : public TimeOfFlightTransformator<CalibrationTransformatorTOF2Linear, RMShift<RMLinear<SquareRoot>>, TOF2Family> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTOF2Linear"; }

    CalibrationTransformatorTOF2Linear(ICalibrationConstantsFunctionalTOF2Ptr functional,
                                          ICalibrationConstantsPhysicalTOFPtr physical);
    // Keeps the constants it is handed, which the caller changes no more.
    CalibrationTransformatorTOF2Linear(const ICalibrationConstantsFunctionalPtr& functional,
        const ICalibrationConstantsPhysicalPtr& physical, KeepConstants);
    CalibrationTransformatorTOF2Linear(const CalibrationTransformatorTOF2Linear& other);

    // The mass interval around mass in which the flight time increases
    // strictly.
    std::pair<double, double> monotonicMassRange(double mass) const override;
};

}}} // namespace mivo::calibration::Transformation
