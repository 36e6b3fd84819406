// The interface's own range operations, kept by every model that does not
// compute ranges, and the transformator copy entry.
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include "calibration-core/Clone.h"
#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace calibration {

std::pair<double, double> ICalibrationTransformator::monotonicMassRange(double /*mass*/) const {
    MIVO_THROW(std::runtime_error("monotonicMassRange() not yet implemented for this particular transformator."));
}

std::pair<double, double> ICalibrationTransformator::usableMassRange(double /*mass*/, double /*maxError*/) const {
    MIVO_THROW(std::runtime_error("usableMassRange() not yet implemented for this particular transformator."));
}

ICalibrationTransformatorPtr CloneTransformator(const ICalibrationTransformatorPtr& transformator) {
    return Clone<ICalibrationTransformator>(transformator);
}

}} // namespace mivo::calibration
