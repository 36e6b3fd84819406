// The legacy calibration library's factory faces: transformators from texts and
// blobs handed out as raw pointers to their legacy serialization part, and
// reference keys read from reference blobs.
#pragma once

#include "calibration-core/legacycalibration/ICalibSerialization.h"
#include "calibration-core/legacycalibration/IRefCalibKey.h"

#include <string>
#include <vector>

namespace mivo { namespace wyrlegacy {

class ICalibSerializationFactory {
public:
    // Null for a text or blob without a transformator. The object stays alive
    // until it is handed back to Release.
    virtual ICalibSerialization* CreateFromString(const std::string& text) = 0;
    virtual ICalibSerialization* CreateFromBlob(const std::vector<unsigned char>& blob) = 0;
    virtual void Release(ICalibSerialization* object) = 0;
    virtual ~ICalibSerializationFactory() = default;
};

class IRefCalibKeyFactory {
public:
    // The caller owns the key and hands it back to ReleaseRefCalibKey.
    virtual IRefCalibKey* CreateRefCalibKey(const std::vector<unsigned char>& blob) = 0;
    virtual void ReleaseRefCalibKey(IRefCalibKey* key) = 0;
    virtual ~IRefCalibKeyFactory() = default;
};

}} // namespace mivo::wyrlegacy
