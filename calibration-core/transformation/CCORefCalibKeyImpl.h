// A stand-alone snapshot of a reference-calibration key, handed out by the key
// factory of the blob serialization and freed through it.
#pragma once

#include "calibration-core/legacycalibration/IRefCalibKey.h"

namespace mivo { namespace calibration { namespace Transformation {

class CCORefCalibKeyImpl : public virtual wyrlegacy::IRefCalibKey {
public:
    // Asks source once for each answer; later changes of source are not followed.
    explicit CCORefCalibKeyImpl(const wyrlegacy::IRefCalibKey& source);

    bool IsValid() const override { return m_valid; }
    unsigned char GetPolarity() const override { return m_polarity; }
    unsigned char GetAcquisitionMode() const override { return m_acquisitionMode; }
    unsigned char GetScanMode() const override { return m_scanMode; }
    unsigned char GetMSMSLevel() const override { return m_msmsLevel; }

private:
    bool m_valid;
    unsigned char m_polarity;
    unsigned char m_acquisitionMode;
    unsigned char m_scanMode;
    unsigned char m_msmsLevel;
};

}}} // namespace mivo::calibration::Transformation
