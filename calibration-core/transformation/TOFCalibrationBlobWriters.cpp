// The block choice of the time-of-flight writers and the type ids that name it.
#include "calibration-core/transformation/TOFCalibrationBlobWriters.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

TOFBlockKind tofBlockKindOf(const ICalibrationTransformator& t) {
    // The presence of a mode info alone makes a reference block; its IsValid is not asked, so an
    // info with unset values counts too.
    const bool reference = static_cast<bool>(t.GetMeasurementModeInfo());
    // The type of the functional constants decides, not their values. An empty pointer casts to an
    // empty one, so a model without constants counts as uncompensated.
    const bool compensated =
        static_cast<bool>(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(
            t.GetFunctionalConstants()));
    if (reference)
        return compensated ? TOFBlockKind::CompensatedReference : TOFBlockKind::Reference;
    return compensated ? TOFBlockKind::Compensated : TOFBlockKind::Plain;
}

// The ids do not follow the order of the cases: the compensated reference block has 2, the
// compensated one 3 and the plain reference 4.
unsigned short tofBlobTypeId(TOFBlockKind kind) {
    switch (kind) {
    case TOFBlockKind::Plain: return 1;
    case TOFBlockKind::Compensated: return 3;
    case TOFBlockKind::Reference: return 4;
    case TOFBlockKind::CompensatedReference: return 2;
    }
    // Reached only by a value that matches none of the cases, which then gets the plain block's
    // id.
    return 1;
}

// The same four kinds under a second set of ids, 9 to 12, which does not overlap the first set's 1
// to 4.
unsigned short tof2BlobTypeId(TOFBlockKind kind) {
    switch (kind) {
    case TOFBlockKind::Plain: return 9;
    case TOFBlockKind::Compensated: return 10;
    case TOFBlockKind::Reference: return 11;
    case TOFBlockKind::CompensatedReference: return 12;
    }
    return 9;
}

namespace blockbytes {
// The limit is the largest 16-bit value: 65535 passes, 65536 raises std::invalid_argument, and a
// count of 0 is accepted.
void checkArrayCount(std::size_t count) {
    if (count > 0xFFFF)
        MIVO_THROW(std::invalid_argument("A calibration block array holds at most 65535 values, not " +
                                         std::to_string(count) + "."));
}
} // namespace blockbytes

}}} // namespace mivo::calibration::Transformation
