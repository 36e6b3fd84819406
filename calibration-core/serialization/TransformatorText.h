// Writers of the versioned transformator text: the whole text of a
// transformator (header, HPC block, data section) and the data section made of
// a prefix and the constants' texts.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <sstream>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

// Replaces text with the whole text form of the transformator.
void SerializeTransformatorTemplate(const ICalibrationTransformatorConstPtr& transformator, std::string& text);

// The prefix, a blank, the physical and then the functional constants' texts.
void SerializePraefixAndConstants(ICalibrationTransformatorPtr transformator, std::ostringstream& os);

}}} // namespace mivo::calibration::Transformation
