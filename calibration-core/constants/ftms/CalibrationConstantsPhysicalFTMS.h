// Physical constants of the FTMS models: the frequency band and, per calib
// mode, the linear relation raw = a0 + a1 * index between sample and frequency.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsPhysicalFTMS.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsPhysicalFTMS : public virtual ICalibrationConstantsPhysicalFTMS,
                                         public virtual ICalibrationConstantsPhysicalLinear,
                                         public virtual ICalibrationSerializationConstants,
                                         public virtual ICalibrationDeserializationConstants {
public:
    // Everything 0.
    CalibrationConstantsPhysicalFTMS();
    CalibrationConstantsPhysicalFTMS(double freqLow, double freqWidth, int size);
    CalibrationConstantsPhysicalFTMS(const CalibrationConstantsPhysicalFTMS&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    bool IsEqual(ICalibrationConstantsPhysicalPtr other) const override;
    // freq low := the smaller of raw and rawLimit.
    void SetRawStart(double raw, double rawLimit) override;
    // Folds the offset into freq low; a calib mode outside 0..6 raises.
    void AssimilateIndexOffset(double indexOffset) override;
    std::string ToString() const override;

    // The setters store without checks.
    int GetCalibMode() const override { return m_calibMode; }
    void SetCalibMode(const int& calibMode) override { m_calibMode = calibMode; }
    int GetFtmsRawMode() const override { return m_ftmsRawMode; }
    void SetFtmsRawMode(const int& ftmsRawMode) override { m_ftmsRawMode = ftmsRawMode; }
    double GetFreqLow() const override { return m_freqLow; }
    void SetFreqLow(const double& freqLow) override { m_freqLow = freqLow; }
    double GetFreqWidth() const override { return m_freqWidth; }
    void SetFreqWidth(const double& freqWidth) override { m_freqWidth = freqWidth; }
    int GetSize() const override { return m_size; }
    void SetSize(const int& size) override { m_size = size; }

    // A calib mode outside 0..6 raises std::invalid_argument.
    double GetA0() const override;
    double GetA1() const override;

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

private:
    int m_calibMode;
    int m_ftmsRawMode;
    double m_freqLow;
    double m_freqWidth;
    int m_size;
};

}}} // namespace mivo::calibration::Constants
