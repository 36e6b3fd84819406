// The errors of the raw-mass policies, kept out of the inlined formulas.
#include "calibration-core/transformation/policies/RawMassPolicies.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

void throwNotComputationLinear() {
    MIVO_THROW(std::invalid_argument(
        "mivo::calibration::Transformation::RMLinear::UpdateFunctionalConstants(const "
        "ICalibrationConstantsFunctionalPtr funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "funConsts is not of type ICalibrationConstantsFunctionalComputationLinear."));
}

}}} // namespace mivo::calibration::Transformation
