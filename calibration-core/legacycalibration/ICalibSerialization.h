// The serialization face of the legacy calibration library, through which the
// legacy factory hands out transformators; every model forwards it to its
// ICalibrationSerializationTransformators operations of the same names.
#pragma once

#include <string>
#include <vector>

namespace mivo { namespace wyrlegacy {

class ICalibSerialization {
public:
    virtual void SerializeToString(std::string& text) const = 0;
    virtual void SerializeToBlob(std::vector<unsigned char>& blob) const = 0;
    virtual ~ICalibSerialization() = default;
};

}} // namespace mivo::wyrlegacy
