// The two errors of the batch loops, raised once per batch outside the loops.
#include "calibration-core/transformation/policies/TransformationFunctors.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Functors {

void throwTransformationFailed() {
    MIVO_THROW(std::runtime_error("Transformation failed, most likely due to bad calibration constants."));
}

void throwRangeInvalid(std::int32_t first, std::int32_t last) {
    MIVO_THROW(std::invalid_argument(
        "Mivo::CCO::Functors::RangeTransformation(TTransformationFunctor transFunctor, boost::int32_t first, "
        "boost::int32_t last, TDest & dest): invalid transformation: range invalid: last < first with last = " +
        std::to_string(last) + " and first = " + std::to_string(first)));
}

}}} // namespace mivo::calibration::Functors
