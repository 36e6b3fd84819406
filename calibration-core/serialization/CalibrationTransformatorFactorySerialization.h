// The serializer of transformators. Its table of blob types lists the models
// the system can read; a type it does not list deserializes to nothing, so the
// caller carries on without that calibration.
#pragma once

#include "calibration-core/serialization/ICalibrationTransformatorFactorySerialization.h"

#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorFactorySerialization : public virtual ICalibrationTransformatorFactorySerialization {
public:
    boost::shared_ptr<ICloneable> Clone() const override;

    // The empty blob and every unlisted type id give an empty pointer; a blob too short for its 4-byte
    // head raises std::runtime_error.
    ICalibrationTransformatorPtr DeserializeFromBlob(const std::vector<unsigned char>& blob) const override;
};

}}} // namespace mivo::calibration::Transformation
