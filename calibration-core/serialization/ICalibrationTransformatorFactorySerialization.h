// The serialization of transformators as the raw files and the cache store
// them: the blob form (type id, high-precision flag, legacy block or blocks,
// extension) and the versioned text form.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace mivo { namespace calibration {

class ICalibrationTransformatorFactorySerialization : public virtual ICloneable {
public:
    // Replaces the blob with the form of a normal (non-reference) transformator;
    // on failure the caller's vector is left as it was. No transformator: FF FF FF FF.
    virtual void SerializeToBlob(ICalibrationTransformatorPtr transformator,
                                 std::vector<unsigned char>& blob) const = 0;
    // The same for a reference calibrator of the given measurement mode.
    virtual void SerializeRefToBlob(ICalibrationTransformatorPtr transformator, std::vector<unsigned char>& blob,
                                    unsigned char polarity, unsigned char acquisitionMode, unsigned char scanMode,
                                    unsigned char msmsLevel) const = 0;
    // Accepted and ignored.
    virtual void SetAuxiliaryObjects(boost::shared_ptr<void> first, boost::shared_ptr<void> second) const = 0;
    // The transformator of a blob; empty for the empty blob, the null blob and a type id no model is listed for.
    virtual ICalibrationTransformatorPtr DeserializeFromBlob(const std::vector<unsigned char>& blob) const = 0;
    virtual void SerializeToString(ICalibrationTransformatorPtr transformator, std::string& text) const = 0;
    virtual ICalibrationTransformatorPtr DeserializeFromString(const std::string& text) const = 0;
    virtual int GetStringVersionNumberOfStringPrefix(const std::string& token) const = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorFactorySerialization>
    ICalibrationTransformatorFactorySerializationPtr;

}} // namespace mivo::calibration
