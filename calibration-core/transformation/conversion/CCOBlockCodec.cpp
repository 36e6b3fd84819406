// The TOF and TOF2 models' block writers: the shared block choice and framing
// with the blocks filled by the conversion of the legacy block codec.
#include "calibration-core/transformation/conversion/CCOBlockCodec.h"

namespace mivo { namespace calibration { namespace Transformation {

void writeTOFCalibrationBlob(const ICalibrationTransformatorConstPtr& transformator, std::vector<unsigned char>& blob) {
    writeTOFCalibrationBlobWith<CCOBlockCodec>(transformator, blob);
}

void writeTOF2CalibrationBlob(const ICalibrationTransformatorConstPtr& transformator,
                              std::vector<unsigned char>& blob) {
    writeTOF2CalibrationBlobWith<CCOBlockCodec>(transformator, blob);
}

}}} // namespace mivo::calibration::Transformation
