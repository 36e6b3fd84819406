// The error of the legacy block fillers of the ion-trap, linear and FTMS models.
#include "calibration-core/transformation/LegacyBlockFields.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation { namespace blockbytes {

void throwBlockSourceMismatch(const std::string& message) { MIVO_THROW(std::invalid_argument(message)); }

}}}} // namespace mivo::calibration::Transformation::blockbytes
