// The shared text pieces of the ion-trap, linear and FTMS models.
#include "calibration-core/transformation/ModelText.h"

#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/Transformator.h"
#include "calibration-core/transformation/policies/IndexRounding.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Transformation {

const ICalibrationSerializationConstants& constantsText(const ICloneable* constants, const char* operation) {
    const ICalibrationSerializationConstants* text = dynamic_cast<const ICalibrationSerializationConstants*>(constants);
    if (!text)
        throwMissingConstants(operation, "functional and physical constants with a text form");
    return *text;
}

void serializeModelText(const ICalibrationTransformator& model, std::string& text) {
    const ICalibrationTransformatorConstPtr self = model.shared_from_this();
    const ICalibrationSerializationTransformators& face =
        dynamic_cast<const ICalibrationSerializationTransformators&>(*self);
    text += "V3.0CCalibrator ";
    text += std::to_string(self->GetCalibrationStrategy());
    text += " 1 ";
    text += std::to_string(saturatingTruncateToInt(self->GetIndexOffset() + 0.5));
    text += " 0 -2147483648 2147483647 ";
    text += " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";
    face.SerializeDataToString(text);
}

}}} // namespace mivo::calibration::Transformation
