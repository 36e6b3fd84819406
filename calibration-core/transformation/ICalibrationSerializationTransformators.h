// The serialization face of every transformator: its legacy block(s) with their
// blob type id, and its versioned text form with the data part's prefix.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace mivo { namespace calibration {

class ICalibrationSerializationTransformators : public virtual ICloneable {
public:
    // Appends the block(s); the framing around them is the serializer's.
    virtual void SerializeToBlob(std::vector<unsigned char>& blob) const = 0;
    virtual unsigned short GetBlobTypeId() const = 0;
    virtual void SerializeToString(std::string& text) const = 0;
    virtual std::string GetSerializationPrefix() const = 0;
    virtual void SerializeDataToString(std::string& text) const = 0;
};

typedef boost::shared_ptr<ICalibrationSerializationTransformators> ICalibrationSerializationTransformatorsPtr;

}} // namespace mivo::calibration
