// The writer of the versioned transformator text: the calibrator header with the
// index bounds of the chain's index checker, the HPC block of the chain's HPC
// decorator, then the data part of the model under the HPC decorator.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <sstream>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

// Replaces text with the whole text of the chain. A transformator without the
// serialization face raises std::invalid_argument.
void SerializeTransformatorTemplate(ICalibrationTransformatorConstPtr transformator, std::string& text);

// The data part of the models that write their prefix and both constants texts.
void SerializePraefixAndConstants(ICalibrationTransformatorPtr transformator, std::ostringstream& os);

}}} // namespace mivo::calibration::Transformation
