// The measurement mode that marks a reference calibration: polarity,
// acquisition mode, scan mode and MS/MS level, 255 meaning unset.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace mivo { namespace calibration {

class IMeasurementModeInfo : public virtual ICloneable {
public:
    virtual unsigned char GetPolarity() const = 0;
    virtual void SetPolarity(const unsigned char& polarity) = 0;
    virtual unsigned char GetAcquisitionMode() const = 0;
    virtual void SetAcquisitionMode(const unsigned char& acquisitionMode) = 0;
    virtual unsigned char GetScanMode() const = 0;
    virtual void SetScanMode(const unsigned char& scanMode) = 0;
    virtual unsigned char GetMSMSLevel() const = 0;
    virtual void SetMSMSLevel(const unsigned char& msmsLevel) = 0;
    virtual bool IsValid() const = 0;
    virtual std::string ToString() const = 0;
};

typedef boost::shared_ptr<IMeasurementModeInfo> IMeasurementModeInfoPtr;

}} // namespace mivo::calibration
