// The physical-constants update of the linear raw-index policy.
#include "calibration-core/transformation/policies/RawIndexPolicies.h"

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

// Loads the linear map between raw and index axis that the policy's conversions share; indexOffset
// is left alone.
void RILinear::UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr& physical) {
    const ICalibrationConstantsPhysicalLinear* const linear =
        interfaceCast<const ICalibrationConstantsPhysicalLinear>(physical.get());
    // Checked before either field is written, so a refused update cannot mix a new offset with an
    // old step.
    if (!linear)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::RILinear::UpdatePhysicalConstants(const "
            "ICalibrationConstantsPhysicalPtr funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\t"
            "funConsts is not of type ICalibrationConstantsPhysicalLinearPtr."));
    // With a0 = 100, a1 = 0.5 and no index offset, raw 101 becomes index (101 - 100) / 0.5 = 2.
    rawOffset = linear->GetA0();
    rawDelta = linear->GetA1();
}

}}} // namespace mivo::calibration::Transformation
