// The read-only reference-calibration key of the legacy calibration library:
// validity and the four measurement-mode values of a reference calibrator.
#pragma once

namespace mivo { namespace wyrlegacy {

class IRefCalibKey {
public:
    virtual bool IsValid() const = 0;
    virtual unsigned char GetPolarity() const = 0;
    virtual unsigned char GetAcquisitionMode() const = 0;
    virtual unsigned char GetScanMode() const = 0;
    virtual unsigned char GetMSMSLevel() const = 0;
    virtual ~IRefCalibKey() = default;
};

}} // namespace mivo::wyrlegacy
