// The serialization of transformators as the raw files and the cache store
// them: the blob form (type id, high-precision flag, legacy block or blocks).
// The models extend the set of blob types the serializer reads.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationTransformatorFactorySerialization : public virtual ICloneable {
public:
    // The transformator of a blob; empty for the empty blob and for a type id no model is listed for.
    virtual ICalibrationTransformatorPtr DeserializeFromBlob(const std::vector<unsigned char>& blob) const = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorFactorySerialization>
    ICalibrationTransformatorFactorySerializationPtr;

}} // namespace mivo::calibration
