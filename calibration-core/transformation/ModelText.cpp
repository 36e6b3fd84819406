// The shared text pieces of the ion-trap, linear and FTMS models.
#include "calibration-core/transformation/ModelText.h"

#include "calibration-core/transformation/Transformator.h"

namespace mivo { namespace calibration { namespace Transformation {

const ICalibrationSerializationConstants& constantsText(const ICloneable* constants, const char* operation) {
    const ICalibrationSerializationConstants* text = dynamic_cast<const ICalibrationSerializationConstants*>(constants);
    if (!text)
        throwMissingConstants(operation, "functional and physical constants with a text form");
    return *text;
}

}}} // namespace mivo::calibration::Transformation
