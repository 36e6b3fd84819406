// Where the blob and text readers meet the decorators they can carry: the
// high-precision correction and the index-bounds checker. Until those classes
// join the system, a blob with an HPC record reads as no transformator (like a
// type no model reads) and texts that carry either are refused.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::decorateWithHPCRecord(ReadAccess&, const ICalibrationTransformatorPtr&) {
    return ICalibrationTransformatorPtr();
}

ICalibrationTransformatorPtr CalibrationTransformatorFactorySerialization::createHPCDecorator(
    const ICalibrationTransformatorPtr&, const std::vector<double>&, double, double, double, double, bool) {
    MIVO_THROW(std::runtime_error(
        "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromString: failed to create "
        "hpcTransformator"));
}

ICalibrationTransformatorPtr CalibrationTransformatorFactorySerialization::createIndexBoundsChecker(double, double) {
    MIVO_THROW(
        std::runtime_error("mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromString: "
                           "index-bounds checkers cannot be read by this build."));
}

}}} // namespace mivo::calibration::Transformation
