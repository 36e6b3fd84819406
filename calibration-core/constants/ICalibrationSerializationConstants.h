// Text form of constants objects: the values alone, appended to the caller's
// string; the transformator writes the tag in front of them.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace mivo { namespace calibration {

class ICalibrationSerializationConstants : public virtual ICloneable {
public:
    // Appends; out is not cleared.
    virtual void Serialize(std::string& out) const = 0;
};

class ICalibrationDeserializationConstants : public virtual ICloneable {
public:
    // Reads the object's values from the front of text and returns the rest of
    // that line for the next reader. An unreadable text raises and leaves the
    // object as it was.
    virtual std::string Deserialize(std::string text) = 0;
};

typedef boost::shared_ptr<ICalibrationSerializationConstants> ICalibrationSerializationConstantsPtr;
typedef boost::shared_ptr<ICalibrationDeserializationConstants> ICalibrationDeserializationConstantsPtr;

}} // namespace mivo::calibration
