// The out-of-line error of the transformator template: an operation that needs
// constants on a transformator built without them.
#include "calibration-core/transformation/Transformator.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

void throwMissingConstants(const char* operation, const char* what) {
    MIVO_THROW(std::logic_error(std::string("mivo::calibration::Transformation::Transformator::") + operation +
                                ": the transformator holds no " + what + "."));
}

}}} // namespace mivo::calibration::Transformation
