// Functional constants of the Fourier-transform models: the part both FTMS
// classes share (the ftms raw mode) and the two per-mode families.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationConstantsFunctionalFTMS : public virtual ICalibrationConstantsFunctional {
public:
    virtual int GetFtmsRawMode() const = 0;
    virtual void SetFtmsRawMode(const int& ftmsRawMode) = 0;
    virtual bool IsFtmsFlagSet() const = 0;
};

// Calib modes 0 and 4: frequency linear in 1/m. Beta is the negated c0 of the
// linear computation view, freq high its c1.
class ICalibrationConstantsFunctionalFTMS04 : public virtual ICalibrationConstantsFunctionalFTMS {
public:
    virtual double GetBeta() const = 0;
    virtual void SetBeta(const double& beta) = 0;
    virtual double GetFreqHigh() const = 0;
    virtual void SetFreqHigh(const double& freqHigh) = 0;
};

// Calib modes 1, 3, 5 and 6: frequency quadratic in 1/m. GetC0 (beta), GetC1
// (freq high) and GetC2 (alpha) are those of the quadratic view, unscaled.
class ICalibrationConstantsFunctionalFTMS1356 : public virtual ICalibrationConstantsFunctionalFTMS,
                                                public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
    virtual void SetQuadraticFlag(bool quadratic) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsFunctionalFTMS> ICalibrationConstantsFunctionalFTMSPtr;
typedef boost::shared_ptr<ICalibrationConstantsFunctionalFTMS04> ICalibrationConstantsFunctionalFTMS04Ptr;
typedef boost::shared_ptr<ICalibrationConstantsFunctionalFTMS1356> ICalibrationConstantsFunctionalFTMS1356Ptr;

}} // namespace mivo::calibration
