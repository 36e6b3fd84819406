// The part both FTMS functional classes share beyond the common base: the ftms raw mode,
// which an index offset resets, and the strategy number of the family.
#pragma once

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/FunctionalConstantsBase.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"

namespace mivo { namespace calibration { namespace Constants {

// The raw mode starts at 0 and an index offset resets it to 0.
template <class Self>
class FTMSFunctionalConstantsBase : public FunctionalConstantsBase<Self, CalibrationStrategy::FTMS>,
                                    public virtual ICalibrationConstantsFunctionalFTMS {
public:
    void AssimilateIndexOffset(double) override { m_ftmsRawMode = 0; }

    int GetFtmsRawMode() const override { return m_ftmsRawMode; }
    void SetFtmsRawMode(const int& ftmsRawMode) override { m_ftmsRawMode = ftmsRawMode; }
    bool IsFtmsFlagSet() const override { return false; }

protected:
    explicit FTMSFunctionalConstantsBase(int calibMode)
        : FunctionalConstantsBase<Self, CalibrationStrategy::FTMS>(calibMode), m_ftmsRawMode(0) {}
    FTMSFunctionalConstantsBase(const FTMSFunctionalConstantsBase&) = default;

private:
    int m_ftmsRawMode;
};

}}} // namespace mivo::calibration::Constants
