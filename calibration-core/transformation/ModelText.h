// The pieces of the text form that the ion-trap, linear and FTMS models share:
// the data part written twice with the model's separators, the text face of a
// constants object, and the whole versioned text of a model that no decorator
// wraps.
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

// "V3.0CCalibrator <strategy> 1 <rounded index offset> 0 -2147483648 2147483647 ",
// the text of an absent high-precision correction, then the model's data part.
// Needs the model in a boost::shared_ptr (boost::bad_weak_ptr otherwise), like
// every serialization of a transformator.
void serializeModelText(const ICalibrationTransformator& model, std::string& text);

}}} // namespace mivo::calibration::Transformation
