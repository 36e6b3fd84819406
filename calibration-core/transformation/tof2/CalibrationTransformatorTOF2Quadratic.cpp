// Constructors and monotonic mass range of CalibrationTransformatorTOF2Quadratic; its conversions
// are the template's, through its raw-mass policy.
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"

namespace mivo { namespace calibration { namespace Transformation {

// Sets up the model whose flight time has a linear and a quadratic root term, leaving the
// conversions to the base template. The number 2 goes to the base in each constructor and again to
// the range calculation, and these must agree, or the range would be worked out for another
// polynomial than the one in use.
CalibrationTransformatorTOF2Quadratic::CalibrationTransformatorTOF2Quadratic(ICalibrationConstantsFunctionalTOF2Ptr functional,
                                                                            ICalibrationConstantsPhysicalTOFPtr physical)
    : TimeOfFlightTransformator(functional, physical, 2) {}

CalibrationTransformatorTOF2Quadratic::CalibrationTransformatorTOF2Quadratic(const ICalibrationConstantsFunctionalPtr& functional,
    const ICalibrationConstantsPhysicalPtr& physical, KeepConstants)
    : TimeOfFlightTransformator(functional, physical, 2, KeepConstants()) {}

// Only the number is restated here, the rest of the base's state being taken from other; the
// virtual interface bases have to be named because the most derived class constructs them.
CalibrationTransformatorTOF2Quadratic::CalibrationTransformatorTOF2Quadratic(const CalibrationTransformatorTOF2Quadratic& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      TimeOfFlightTransformator(other, 2) {}

std::pair<double, double> CalibrationTransformatorTOF2Quadratic::monotonicMassRange(double mass) const {
    // A quadratic term can make the flight time turn round, so the range depends on which side of
    // the turning point mass lies; true asks for the ends to be pulled in as well.
    return flightTimeMonotonicRange(mass, 2, true);
}

}}} // namespace mivo::calibration::Transformation
