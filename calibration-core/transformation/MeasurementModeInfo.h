// The measurement mode info a reference calibrator carries; also the legacy
// reference key, so the raw-format conversion can write it back.
#pragma once

#include "calibration-core/legacycalibration/IRefCalibKey.h"
#include "calibration-core/transformation/IMeasurementModeInfo.h"

namespace mivo { namespace calibration { namespace Transformation {

class MeasurementModeInfo : public virtual IMeasurementModeInfo, public virtual wyrlegacy::IRefCalibKey {
public:
    // All four values 0: a valid mode (polarity "+", scan mode "MS").
    MeasurementModeInfo();
    // Note the order: acquisition mode before polarity.
    MeasurementModeInfo(unsigned char acquisitionMode, unsigned char polarity, unsigned char scanMode,
                        unsigned char msmsLevel);
    MeasurementModeInfo(const MeasurementModeInfo&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    unsigned char GetPolarity() const override { return m_polarity; }
    void SetPolarity(const unsigned char& polarity) override { m_polarity = polarity; }
    unsigned char GetAcquisitionMode() const override { return m_acquisitionMode; }
    void SetAcquisitionMode(const unsigned char& acquisitionMode) override { m_acquisitionMode = acquisitionMode; }
    unsigned char GetScanMode() const override { return m_scanMode; }
    void SetScanMode(const unsigned char& scanMode) override { m_scanMode = scanMode; }
    unsigned char GetMSMSLevel() const override { return m_msmsLevel; }
    void SetMSMSLevel(const unsigned char& msmsLevel) override { m_msmsLevel = msmsLevel; }
    // False as soon as one value is 255; the same answer for both interfaces.
    bool IsValid() const override;
    std::string ToString() const override;

private:
    unsigned char m_polarity;
    unsigned char m_acquisitionMode;
    unsigned char m_scanMode;
    unsigned char m_msmsLevel;
};

}}} // namespace mivo::calibration::Transformation
