// Type-safe deep copies of calibration objects: the object's own Clone, cast
// back to the interface the caller holds.
#pragma once

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/ICloneable.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <typeinfo>

namespace mivo { namespace calibration {

class ICalibrationTransformator;

namespace detail {
// Compared through references: typeid of a call expression (such as a smart
// pointer's operator*) would evaluate the call as well.
template <class T>
bool sameClass(const ICloneable& copy, const T& source) {
    return typeid(copy) == typeid(source);
}
} // namespace detail

// A copy that does not offer T, or whose class is not the source's (a derived
// class that inherited its base's Clone and was sliced), means a broken Clone
// implementation; that is reported as a plain error. An empty source gives an
// empty copy.
template <class T>
boost::shared_ptr<T> Clone(const boost::shared_ptr<T>& source) {
    const boost::shared_ptr<T> keepAlive = source;
    if (!keepAlive)
        return boost::shared_ptr<T>();
    const boost::shared_ptr<ICloneable> copy = keepAlive->Clone();
    boost::shared_ptr<T> result = interfacePointerCast<T>(copy);
    if (!result || !detail::sameClass(*copy, *keepAlive))
        throw std::runtime_error("Error while cloning an object. It is not of type ICloneable. This means "
                                 "there's an error in an object's Clone() implementation.");
    return result;
}

// The copy entry of decorators, the temperature compensator and the serializer.
boost::shared_ptr<ICalibrationTransformator>
CloneTransformator(const boost::shared_ptr<ICalibrationTransformator>& transformator);

}} // namespace mivo::calibration
