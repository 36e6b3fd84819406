// Blob deserialization by type id. No model is listed yet: every blob with a
// head yields an empty transformator.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {
const std::size_t BLOB_HEAD_SIZE = 4;  // u16 type id, u16 high-precision flag
} // namespace

boost::shared_ptr<ICloneable> CalibrationTransformatorFactorySerialization::Clone() const {
    return boost::shared_ptr<ICloneable>(new CalibrationTransformatorFactorySerialization(*this));
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromBlob(const std::vector<unsigned char>& blob) const {
    if (blob.empty())
        return ICalibrationTransformatorPtr();
    if (blob.size() < BLOB_HEAD_SIZE)
        throw std::runtime_error(
            "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES");
    // The type id selects the model's block; the table of models is empty, so no id is listed.
    return ICalibrationTransformatorPtr();
}

}}} // namespace mivo::calibration::Transformation
