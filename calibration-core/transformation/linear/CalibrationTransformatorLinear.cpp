// The linear model's constructors and its blob and text forms.
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"

#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/linear/CalibrationConstantsPhysicalLinear.h"
#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/ModelText.h"
#include "calibration-core/transformation/conversion/CCOBlockCodec.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace calibration { namespace Transformation {

// Builds linear models from default or given constants and writes them as a legacy blob block or
// as text. Conversion itself comes from the Base template; the code here supplies constants to it
// and picks the output format. Both whole-object writers pass shared_from_this() to shared
// helpers, so the model must be owned by a shared pointer, as the two factory functions at the end
// ensure. The data text is assembled directly from the functional constants.
CalibrationTransformatorLinear::CalibrationTransformatorLinear()
    : CalibrationTransformatorLinear(boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(),
                                     boost::make_shared<Constants::CalibrationConstantsPhysicalLinear>()) {}

CalibrationTransformatorLinear::CalibrationTransformatorLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                                               const ICalibrationConstantsPhysicalPtr& physical)
    : Base(functional, physical), TransformatorFunctionalDegree(1) {}

// Goes through the Base constructor that takes parts, so the constants, the index offset and the
// measurement mode info are named one by one. The degree is set to 1 again, not copied.
CalibrationTransformatorLinear::CalibrationTransformatorLinear(const CalibrationTransformatorLinear& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      Base(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                        other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(1) {}

// Must stay equal to kLinearBlobTypeId, which describes the same 16-byte block.
unsigned short CalibrationTransformatorLinear::GetBlobTypeId() const { return 4098; }

void CalibrationTransformatorLinear::SerializeToBlob(std::vector<unsigned char>& blob) const {
    CCOConversionUtil::LINEARCalibrationBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, shared_from_this());
    // Appended behind what the blob already holds, which lets a decorator add its own record after
    // this one.
    CCOBlockCodec::append(blob, block.bytes, block.SIZE);
}

void CalibrationTransformatorLinear::SerializeToString(std::string& text) const {
    SerializeTransformatorTemplate(shared_from_this(), text);
}

void CalibrationTransformatorLinear::SerializeDataToString(std::string& text) const {
    // The block is built once in a local string and then handed over for writing twice, so both
    // copies are identical.
    std::string block = GetSerializationPrefix() + " ";
    constantsText(m_functional.get(), "SerializeDataToString").Serialize(block);
    block += "-1";
    appendDataPartTwice(text, block, " ", "  ");
}

}}} // namespace mivo::calibration::Transformation

namespace mivo { namespace calibration {

ICalibrationTransformatorPtr createDefaultTransformatorLinear() {
    return boost::make_shared<Transformation::CalibrationTransformatorLinear>();
}

ICalibrationTransformatorPtr createTransformatorLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                                       const ICalibrationConstantsPhysicalPtr& physical) {
    return boost::make_shared<Transformation::CalibrationTransformatorLinear>(functional, physical);
}

}} // namespace mivo::calibration
