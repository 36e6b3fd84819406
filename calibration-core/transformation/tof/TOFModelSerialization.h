// The serialization entries the time-of-flight models hand themselves to: the
// legacy TOF and TOF2 block writers and the versioned transformator text writer.
// The models only name them; the legacy block codec (conversion/CCOBlockCodec)
// and the text writer (serialization/TransformatorText) define them.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

// Append the legacy block that the transformator's GetBlobTypeId names.
void writeTOFCalibrationBlob(const ICalibrationTransformatorConstPtr& transformator, std::vector<unsigned char>& blob);
void writeTOF2CalibrationBlob(const ICalibrationTransformatorConstPtr& transformator, std::vector<unsigned char>& blob);

// The transformator's full text form (header, HPC block, data part) in place of text's content.
void SerializeTransformatorTemplate(const ICalibrationTransformatorConstPtr& transformator, std::string& text);

}}} // namespace mivo::calibration::Transformation
