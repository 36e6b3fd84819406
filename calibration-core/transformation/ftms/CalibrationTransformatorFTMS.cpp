// The FTMS models' constructors, raw mode, blob and text forms.
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"

#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/ModelText.h"
#include "calibration-core/transformation/conversion/CCOBlockCodec.h"
#include "diagnostics/ThrowHelpers.h"

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

// The cast yields null both for an empty pointer and for constants of another family, so one test
// covers both. The returned reference points into the constants held by this model, so it must not
// be kept beyond them. The operation name goes into the error to tell the caller which call needed
// the constants.
template <class Model, class RM, class Face>
const ICalibrationConstantsFunctionalFTMS& FTMSTransformator<Model, RM, Face>::ftmsFunctional(
    const char* operation) const {
    // The this-> is required because m_functional belongs to a base class that depends on the
    // template parameters, where an unqualified name would not be looked up.
    const ICalibrationConstantsFunctionalFTMS* ftms =
        dynamic_cast<const ICalibrationConstantsFunctionalFTMS*>(this->m_functional.get());
    if (!ftms)
        throwMissingConstants(operation, "FTMS functional constants");
    return *ftms;
}

template <class Model, class RM, class Face>
int FTMSTransformator<Model, RM, Face>::GetFtmsRawMode() const {
    return ftmsFunctional("GetFtmsRawMode").GetFtmsRawMode();
}

// The cast is repeated here because ftmsFunctional hands out a const reference. The mode is
// written into the constants object itself, so other holders of that same object see the change
// too.
template <class Model, class RM, class Face>
void FTMSTransformator<Model, RM, Face>::SetFtmsRawMode(const int& ftmsRawMode) {
    ICalibrationConstantsFunctionalFTMS* ftms = dynamic_cast<ICalibrationConstantsFunctionalFTMS*>(this->m_functional.get());
    if (!ftms)
        throwMissingConstants("SetFtmsRawMode", "FTMS functional constants");
    ftms->SetFtmsRawMode(ftmsRawMode);
}

template <class Model, class RM, class Face>
unsigned short FTMSTransformator<Model, RM, Face>::GetBlobTypeId() const {
    // The flag is read at each call, so the id follows the constants currently set. It affects the
    // id alone: fillFTMSCalibrationBlock does not read it. The two numbers must stay equal to
    // kFTMSFlaggedBlobTypeId and kFTMSBlobTypeId.
    return ftmsFunctional("GetBlobTypeId").IsFtmsFlagSet() ? 258 : 257;
}

template <class Model, class RM, class Face>
void FTMSTransformator<Model, RM, Face>::SerializeToBlob(std::vector<unsigned char>& blob) const {
    CCOConversionUtil::FTMSCalibrationBlock block;
    // The model must already be owned by a shared_ptr, because shared_from_this throws otherwise;
    // a model on the stack cannot be serialized. The block is filled before blob is passed on, so
    // an exception from the mapping leaves blob as it was.
    CCOConversionUtil::MapCCO2ZOR(block,
                                  boost::dynamic_pointer_cast<const ICalibrationTransformatorFTMS>(this->shared_from_this()));
    CCOBlockCodec::append(blob, block.bytes, block.SIZE);
}

template <class Model, class RM, class Face>
void FTMSTransformator<Model, RM, Face>::SerializeToString(std::string& text) const {
    // This too relies on shared_from_this and so needs a model owned by a shared_ptr.
    SerializeTransformatorTemplate(this->shared_from_this(), text);
}

// The template's members are defined in this source file, so both models must be instantiated
// here. The header declares the same two as extern template, and the argument lists must match;
// another FTMS model needs a pair of its own.
template class FTMSTransformator<CalibrationTransformatorFTMS04, RMReciprocal<RMLinear<NoSquareRoot>>,
                                 ICalibrationTransformatorFTMS>;
template class FTMSTransformator<CalibrationTransformatorFTMS15, RMReciprocal<RMQuadraticTilt>,
                                 ICalibrationTransformatorFTMSQuadratic>;

// Called from the constructors' initializer lists, this check runs before the base receives the
// pointer, so a refused set of constants never reaches the template. The same pointer comes back
// on success.
ICalibrationConstantsFunctionalPtr requireFunctionalView(const ICalibrationConstantsFunctionalPtr& functional,
                                                         bool quadratic, const char* model) {
    if (!functional)
        return functional;
    // FTMS04 needs its own interface and FTMS15 the FTMS1356 one, since each model reads different
    // coefficients. Giving FTMS04 constants to FTMS15, for example, fails and the message names
    // ICalibrationConstantsFunctionalFTMS1356.
    const bool matches = quadratic ? dynamic_cast<const ICalibrationConstantsFunctionalFTMS1356*>(functional.get()) != nullptr
                                   : dynamic_cast<const ICalibrationConstantsFunctionalFTMS04*>(functional.get()) != nullptr;
    if (!matches)
        MIVO_THROW(std::invalid_argument(std::string("mivo::calibration::Transformation::") + model + "::" + model +
                                         ": functional constants are not of type " +
                                         (quadratic ? "ICalibrationConstantsFunctionalFTMS1356"
                                                    : "ICalibrationConstantsFunctionalFTMS04") +
                                         "."));
    return functional;
}

ICalibrationConstantsPhysicalPtr requirePhysicalFTMS(const ICalibrationConstantsPhysicalPtr& physical,
                                                     const char* model) {
    // The pointer is tested first, so empty constants skip the cast and are returned as they are.
    if (physical && !dynamic_cast<const ICalibrationConstantsPhysicalFTMS*>(physical.get()))
        MIVO_THROW(std::invalid_argument(std::string("mivo::calibration::Transformation::") + model + "::" + model +
                                         ": physical constants are not of type ICalibrationConstantsPhysicalFTMS."));
    return physical;
}

// ClassName is static, so it can be called while the bases are still unconstructed. The degree 1
// stands for a raw value linear in 1/m.
CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04(const ICalibrationConstantsFunctionalPtr& functional,
                                                               const ICalibrationConstantsPhysicalPtr& physical)
    : FTMSTransformator(requireFunctionalView(functional, false, ClassName()), requirePhysicalFTMS(physical, ClassName())),
      TransformatorFunctionalDegree(1) {}

// The virtual bases are initialized here because C++ leaves that to the most derived class. The
// model state is rebuilt from the source's constants, index offset and measurement mode info
// through the four-argument base constructor, without repeating the family checks.
CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04(const CalibrationTransformatorFTMS04& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorFTMS(other),
      ICalibrationSerializationTransformators(other),
      FTMSTransformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                        other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(1) {}

void CalibrationTransformatorFTMS04::SerializeToBlob(std::vector<unsigned char>& blob) const {
    // The test comes before the base call so that nothing is appended for unsuitable constants.
    // Empty functional constants fail it as well.
    if (!dynamic_cast<const ICalibrationConstantsFunctionalFTMS04*>(m_functional.get()))
        MIVO_THROW(std::runtime_error(
            "CalibrationTransformatorFTMS04::SerializeToBlob: expected functional constants to be of type "
            "ICalibrationConstantsFunctionalFTMS04. Dynamic cast failed."));
    FTMSTransformator::SerializeToBlob(blob);
}

void CalibrationTransformatorFTMS04::SerializeDataToString(std::string& text) const {
    // The record is assembled in a local string, so text stays untouched if either set of
    // constants cannot be written. The functional part must precede the physical one.
    std::string block = GetSerializationPrefix() + " ";
    constantsText(m_functional.get(), "SerializeDataToString").Serialize(block);
    constantsText(m_physical.get(), "SerializeDataToString").Serialize(block);
    appendDataPartTwice(text, block, "", " ");
}

// The true argument asks for the FTMS1356 interface, and degree 2 matches the x^2 term in the raw
// value.
CalibrationTransformatorFTMS15::CalibrationTransformatorFTMS15(const ICalibrationConstantsFunctionalPtr& functional,
                                                               const ICalibrationConstantsPhysicalPtr& physical)
    : FTMSTransformator(requireFunctionalView(functional, true, ClassName()), requirePhysicalFTMS(physical, ClassName())),
      TransformatorFunctionalDegree(2) {}

// The quadratic flag is absent from this list, so its member initializer applies and the copy
// starts with false even when the source holds true.
CalibrationTransformatorFTMS15::CalibrationTransformatorFTMS15(const CalibrationTransformatorFTMS15& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorFTMS(other),
      ICalibrationTransformatorFTMSQuadratic(other), ICalibrationSerializationTransformators(other),
      FTMSTransformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                        other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(2) {}

void CalibrationTransformatorFTMS15::SerializeDataToString(std::string& text) const {
    const ICalibrationConstantsFunctionalFTMS1356* functional =
        dynamic_cast<const ICalibrationConstantsFunctionalFTMS1356*>(m_functional.get());
    const ICalibrationConstantsPhysicalFTMS* physical =
        dynamic_cast<const ICalibrationConstantsPhysicalFTMS*>(m_physical.get());
    // Both views are checked together before anything is written, because the record below mixes
    // fields from the two.
    if (!functional || !physical)
        throwMissingConstants("SerializeDataToString", "FTMS1356 functional and FTMS physical constants");
    std::ostringstream os;
    // The coefficients go out as c2, c0, c1, the same order as in the binary block, and not by
    // falling degree. Eighteen significant digits exceed the 17 that a double needs to be read
    // back exactly. The plain-quadratic flag prints as 1 or 0.
    os << std::setprecision(18) << GetSerializationPrefix() << ' ' << functional->GetC2() << ' '
       << functional->GetC0() << ' ' << functional->GetC1() << ' ' << functional->IsPlainQuadratic() << ' '
       << physical->GetSize() << ' ' << functional->GetCalibMode() << ' ' << functional->GetFtmsRawMode() << ' '
       << physical->GetFreqLow() << ' ' << physical->GetFreqWidth() << ' ';
    appendDataPartTwice(text, os.str(), "", " ");
}

}}} // namespace mivo::calibration::Transformation
