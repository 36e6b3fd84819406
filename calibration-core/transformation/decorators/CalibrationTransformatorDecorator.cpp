// The forwarding half of every decorator: calibration mode down the chain, the
// decorated transformator's serialization face, and the refusal of a decorator
// that has not been given its inner transformator yet.
#include "calibration-core/transformation/decorators/CalibrationTransformatorDecorator.h"

#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/WidthConversions.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

// Walks a chain of decorators to read or set the innermost model's calibration mode, and gives the
// forwarding calls their checked access to the inner transformator. Each decorator passes the mode
// call to the next one until the held object is no decorator. Serialization reaches the inner
// object through a second interface found by a cast at run time. An empty decorator ends in
// std::logic_error, except in the dump helper.
int CalibrationTransformatorDecorator::GetDecoratedCalibMode() const {
    // Casting an empty pointer gives an empty pointer, so a decorator without inner object falls
    // through to decorated(), which throws.
    const ICalibrationTransformatorDecoratorPtr below =
        boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(m_decorated);
    if (below)
        return below->GetDecoratedCalibMode();
    return decorated().GetCalibMode();
}

void CalibrationTransformatorDecorator::SetDecoratedCalibMode(int mode) {
    const ICalibrationTransformatorDecoratorPtr below =
        boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(m_decorated);
    // For a decorator around a decorator around a model, the outer call recurses once and the
    // second one sets the mode on the model.
    if (below)
        below->SetDecoratedCalibMode(mode);
    else
        decorated().SetCalibMode(mode);
}

// Passing *this rather than the inner object lets the helper call the overrides of the derived
// decorator.
double CalibrationTransformatorDecorator::DIndexWidthToMassWidth(double mass, double dindexWidth) const {
    return dindexWidthToMassWidth(*this, mass, dindexWidth);
}

double CalibrationTransformatorDecorator::MassWidthToDIndexWidth(double mass, double massWidth) const {
    return massWidthToDIndexWidth(*this, mass, massWidth);
}

void CalibrationTransformatorDecorator::SerializeToBlob(std::vector<unsigned char>& blob) const {
    decoratedSerialization().SerializeToBlob(blob);
}

unsigned short CalibrationTransformatorDecorator::GetBlobTypeId() const { return decoratedSerialization().GetBlobTypeId(); }

// Starts from this object, not the inner one, so the text includes this layer. shared_from_this
// needs the object to be owned by a shared pointer already, so this cannot be called from a
// constructor or on a stack object.
void CalibrationTransformatorDecorator::SerializeToString(std::string& text) const {
    SerializeTransformatorTemplate(shared_from_this(), text);
}

std::string CalibrationTransformatorDecorator::GetSerializationPrefix() const {
    return decoratedSerialization().GetSerializationPrefix();
}

void CalibrationTransformatorDecorator::SerializeDataToString(std::string& text) const {
    decoratedSerialization().SerializeDataToString(text);
}

const ICalibrationTransformator& CalibrationTransformatorDecorator::decorated() const {
    if (!m_decorated)
        MIVO_THROW(std::logic_error("the decorator holds no decorated transformator"));
    return *m_decorated;
}

ICalibrationTransformator& CalibrationTransformatorDecorator::decorated() {
    if (!m_decorated)
        MIVO_THROW(std::logic_error("the decorator holds no decorated transformator"));
    return *m_decorated;
}

const ICalibrationSerializationTransformators& CalibrationTransformatorDecorator::decoratedSerialization() const {
    // The two interfaces are separate bases, so the cast depends on the inner object's actual
    // class and gives null when that class lacks the serialization one.
    const ICalibrationSerializationTransformators* face =
        dynamic_cast<const ICalibrationSerializationTransformators*>(&decorated());
    if (!face)
        MIVO_THROW(std::logic_error("the decorated transformator offers no serialization interface"));
    return *face;
}

// Gives an empty string instead of throwing, so a dump can ask for the inner part before an inner
// transformator is set.
std::string CalibrationTransformatorDecorator::decoratedDump() const { return m_decorated ? m_decorated->ToString() : ""; }

}}} // namespace mivo::calibration::Transformation
