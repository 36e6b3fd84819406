// The refusal of the TOF/TOF models' shared part, kept out of the header.
#include "calibration-core/transformation/telm/TelmTransformatorBase.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

void throwWithoutInnerModel(const char* model) {
    MIVO_THROW(std::invalid_argument(std::string(model) + ": no time-of-flight transformator given."));
}

}}} // namespace mivo::calibration::Transformation
