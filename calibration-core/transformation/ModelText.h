// The pieces of the data part that the ion-trap, linear and FTMS models share:
// the part written twice with the model's separators, and the text face of a
// constants object.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <string>

namespace mivo { namespace calibration { namespace Transformation {

// text += block + between + block + after: the readers take the first copy.
inline void appendDataPartTwice(std::string& text, const std::string& block, const char* between, const char* after) {
    text += block;
    text += between;
    text += block;
    text += after;
}

// The Serialize face of constants; empty or text-less constants raise the
// template's std::logic_error naming operation.
const ICalibrationSerializationConstants& constantsText(const ICloneable* constants, const char* operation);

}}} // namespace mivo::calibration::Transformation
