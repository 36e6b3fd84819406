// The ion-trap models' constructors and their shared blob and text forms.
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"

#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/ModelText.h"
#include "calibration-core/transformation/conversion/CCOBlockCodec.h"

namespace mivo { namespace calibration { namespace Transformation {

// Turns an ion-trap model into its binary and text forms and builds the linear and quadratic
// variants. Both serial forms start from the constants held by the template base: the blob goes
// through a fixed-size block, the text through the constants' own Serialize. The member bodies are
// templates kept in this source file, so they exist for other sources only through the explicit
// instantiations below. The two models differ here just in their raw-mass policy and their degree.
template <class Model, class RM>
unsigned short VindrelTransformator<Model, RM>::GetBlobTypeId() const {
    return 4097;
}

template <class Model, class RM>
void VindrelTransformator<Model, RM>::SerializeToBlob(std::vector<unsigned char>& blob) const {
    // The block is filled before blob is touched, so constants of another family raise their
    // exception with blob unchanged. shared_from_this needs the model to be owned by a shared
    // pointer already, which rules out a model on the stack or one still in its constructor.
    CCOConversionUtil::IonTrapCalibrationBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, this->shared_from_this());
    CCOBlockCodec::append(blob, block.bytes, block.SIZE);
}

template <class Model, class RM>
void VindrelTransformator<Model, RM>::SerializeToString(std::string& text) const {
    // Here too the model must already be held by a shared pointer.
    SerializeTransformatorTemplate(this->shared_from_this(), text);
}

template <class Model, class RM>
void VindrelTransformator<Model, RM>::SerializeDataToString(std::string& text) const {
    // The line is built in a local string and reaches text in the last step, so an exception from
    // either constants object leaves text as it was.
    std::string block = GetSerializationPrefix() + " ";
    constantsText(this->m_functional.get(), "SerializeDataToString").Serialize(block);
    constantsText(this->m_physical.get(), "SerializeDataToString").Serialize(block);
    // Nothing is put between the physical text and this number here, so any separator has to come
    // from Serialize.
    block += std::to_string(this->m_functional->GetCalibMode());
    appendDataPartTwice(text, block, " ", "  ");
}

// The header declares these two instantiations extern, so other sources rely on the code generated
// here. A further model needs its line in both places, or its serialization members stay undefined
// at link time.
template class VindrelTransformator<CalibrationTransformatorVindrelLinear, RMInverse<RMLinear<NoSquareRoot>>>;
template class VindrelTransformator<CalibrationTransformatorVindrelQuadratic, RMInverse<RMQuadratic<NoSquareRoot>>>;

CalibrationTransformatorVindrelLinear::CalibrationTransformatorVindrelLinear(
    const ICalibrationConstantsFunctionalPtr& functional, const ICalibrationConstantsPhysicalPtr& physical)
    : VindrelTransformator(functional, physical), TransformatorFunctionalDegree(1) {}

// The copy is rebuilt from four values read through getters instead of by the base's copy
// constructor. State added to the base later is therefore not carried over unless it is passed
// here too.
CalibrationTransformatorVindrelLinear::CalibrationTransformatorVindrelLinear(
    const CalibrationTransformatorVindrelLinear& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      VindrelTransformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                           other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(1) {}

CalibrationTransformatorVindrelQuadratic::CalibrationTransformatorVindrelQuadratic(
    const ICalibrationConstantsFunctionalPtr& functional, const ICalibrationConstantsPhysicalPtr& physical)
    : VindrelTransformator(functional, physical), TransformatorFunctionalDegree(2) {}

// Copies by the same four getters as the linear model, so a change to what is carried over has to
// be made in both; the degree is restated as 2 and not read from other.
CalibrationTransformatorVindrelQuadratic::CalibrationTransformatorVindrelQuadratic(
    const CalibrationTransformatorVindrelQuadratic& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      VindrelTransformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                           other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(2) {}

}}} // namespace mivo::calibration::Transformation
