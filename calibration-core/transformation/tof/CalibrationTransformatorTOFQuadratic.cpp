// Constructors and monotonic mass range of CalibrationTransformatorTOFQuadratic; its conversions
// are the template's, through its raw-mass policy.
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"

namespace mivo { namespace calibration { namespace Transformation {

// Sets up the quadratic time-of-flight model with degree 2 and bounds its masses by the
// flight-time polynomial of order 2, with the shared base doing the rest.
CalibrationTransformatorTOFQuadratic::CalibrationTransformatorTOFQuadratic(ICalibrationConstantsFunctionalPtr functional,
                                                                          ICalibrationConstantsPhysicalPtr physical)
    : TimeOfFlightTransformator(functional, physical, 2) {}

CalibrationTransformatorTOFQuadratic::CalibrationTransformatorTOFQuadratic(const ICalibrationConstantsFunctionalPtr& functional,
    const ICalibrationConstantsPhysicalPtr& physical, KeepConstants)
    : TimeOfFlightTransformator(functional, physical, 2, KeepConstants()) {}

CalibrationTransformatorTOFQuadratic::CalibrationTransformatorTOFQuadratic(const CalibrationTransformatorTOFQuadratic& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      TimeOfFlightTransformator(other, 2) {}

std::pair<double, double> CalibrationTransformatorTOFQuadratic::monotonicMassRange(double mass) const {
    // A negative c2 makes the time turn back: for t = 10 s - 0.1 s^2 the slope 10 - 0.2 s vanishes
    // at s = 50, so masses below 2500 cannot share a range with those above. The true asks for the
    // ends to be narrowed to convertible masses.
    return flightTimeMonotonicRange(mass, 2, true);
}

}}} // namespace mivo::calibration::Transformation
