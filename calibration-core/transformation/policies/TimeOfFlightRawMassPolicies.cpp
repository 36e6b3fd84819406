// The errors of the time-of-flight raw-mass policies, kept out of the inlined
// formulas.
#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Raises the errors of the policies' updates and inverse conversions; the three view errors share
// one message builder that takes the policy and view names.
[[noreturn]] void throwNotOfType(const char* policy, const char* view) {
    MIVO_THROW(std::invalid_argument(std::string("mivo::calibration::Transformation::") + policy +
                                     "::UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr "
                                     "funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\tfunConsts is not of type " +
                                     view + "."));
}

} // namespace

// Also reached from a cubic update, which runs the quadratic one after its own check.
void throwNotComputationQuadratic() {
    throwNotOfType("RMQuadratic", "ICalibrationConstantsFunctionalComputationQuadratic");
}

void throwNotComputationCubic() { throwNotOfType("RMCubic", "ICalibrationConstantsFunctionalComputationCubic"); }

void throwNotComputationShift() { throwNotOfType("RMShift", "ICalibrationConstantsFunctionalComputationShift"); }

// Handed to the sink as a function, for a negative discriminant: c0 = 0, c1 = 1, c2 = -1 and t = 1
// give 1 - 4 = -3.
void throwComplexValuedSolution() {
    throw std::logic_error("complex valued solution in computation due to invalid calibration constants/value range");
}

}}} // namespace mivo::calibration::Transformation
