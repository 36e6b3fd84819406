// Stand-ins for the serialization entries while this library is built without
// the legacy block codec and the text writer: they refuse instead of writing
// something a reader would misread. The codec and the writer replace this file.
#include "calibration-core/transformation/tof/TOFModelSerialization.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {
[[noreturn]] void throwUnavailable(const char* entry) {
    MIVO_THROW(std::logic_error(std::string("mivo::calibration::Transformation::") + entry +
                                ": this build has no writer for the legacy blocks and texts."));
}
} // namespace

void writeTOFCalibrationBlob(const ICalibrationTransformatorConstPtr&, std::vector<unsigned char>&) {
    throwUnavailable("writeTOFCalibrationBlob");
}

void writeTOF2CalibrationBlob(const ICalibrationTransformatorConstPtr&, std::vector<unsigned char>&) {
    throwUnavailable("writeTOF2CalibrationBlob");
}

void SerializeTransformatorTemplate(const ICalibrationTransformatorConstPtr&, std::string&) {
    throwUnavailable("SerializeTransformatorTemplate");
}

}}} // namespace mivo::calibration::Transformation
