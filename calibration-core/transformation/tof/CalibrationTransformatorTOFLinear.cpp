// Constructors and monotonic mass range of CalibrationTransformatorTOFLinear; its conversions
// are the template's, through its raw-mass policy.
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"

namespace mivo { namespace calibration { namespace Transformation {

// Sets up the linear time-of-flight model with degree 1 and bounds its masses through the
// flight-time polynomial of the same order, leaving everything else to the shared base.
CalibrationTransformatorTOFLinear::CalibrationTransformatorTOFLinear(ICalibrationConstantsFunctionalPtr functional,
                                                                    ICalibrationConstantsPhysicalPtr physical)
    : TimeOfFlightTransformator(functional, physical, 1) {}

CalibrationTransformatorTOFLinear::CalibrationTransformatorTOFLinear(const ICalibrationConstantsFunctionalPtr& functional,
    const ICalibrationConstantsPhysicalPtr& physical, KeepConstants)
    : TimeOfFlightTransformator(functional, physical, 1, KeepConstants()) {}

// The virtual bases are named because the most derived class has to initialise them; left out,
// they would be default-constructed instead of copied.
CalibrationTransformatorTOFLinear::CalibrationTransformatorTOFLinear(const CalibrationTransformatorTOFLinear& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      TimeOfFlightTransformator(other, 1) {}

std::pair<double, double> CalibrationTransformatorTOFLinear::monotonicMassRange(double mass) const {
    // Order 1 keeps c0 and c1 s only, so a positive c1 makes the time rise over all s from 0. The
    // ends are returned without narrowing.
    return flightTimeMonotonicRange(mass, 1, false);
}

}}} // namespace mivo::calibration::Transformation
