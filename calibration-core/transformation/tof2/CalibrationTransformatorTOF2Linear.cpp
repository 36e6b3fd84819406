// Constructors and monotonic mass range of CalibrationTransformatorTOF2Linear; its conversions
// are the template's, through its raw-mass policy.
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"

namespace mivo { namespace calibration { namespace Transformation {

// Conversions between raw values and mass come from the base template; the code here only supplies
// the number 1 that fits the model to its single root term, where the quadratic model supplies 2.
// The constructors and the monotonic range pass that number separately, so the places must stay in
// step.
CalibrationTransformatorTOF2Linear::CalibrationTransformatorTOF2Linear(ICalibrationConstantsFunctionalTOF2Ptr functional,
                                                                      ICalibrationConstantsPhysicalTOFPtr physical)
    : TimeOfFlightTransformator(functional, physical, 1) {}

CalibrationTransformatorTOF2Linear::CalibrationTransformatorTOF2Linear(const ICalibrationConstantsFunctionalPtr& functional,
    const ICalibrationConstantsPhysicalPtr& physical, KeepConstants)
    : TimeOfFlightTransformator(functional, physical, 1, KeepConstants()) {}

// The three interfaces are virtual bases, so the most derived class initialises them itself; left
// out of this list, they would be default-constructed instead of copied from other.
CalibrationTransformatorTOF2Linear::CalibrationTransformatorTOF2Linear(const CalibrationTransformatorTOF2Linear& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      TimeOfFlightTransformator(other, 1) {}

std::pair<double, double> CalibrationTransformatorTOF2Linear::monotonicMassRange(double mass) const {
    // The quadratic model passes true here and has its ends pulled in to where both conversions
    // work; this model asks for the range with false.
    return flightTimeMonotonicRange(mass, 1, false);
}

}}} // namespace mivo::calibration::Transformation
