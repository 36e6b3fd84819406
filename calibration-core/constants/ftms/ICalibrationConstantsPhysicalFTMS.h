// Physical constants of the Fourier-transform models: the frequency band of a
// spectrum (freq low, freq width, size) and the calib and raw modes that place
// the samples in it.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysical.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationConstantsPhysicalFTMS : public virtual ICalibrationConstantsPhysical {
public:
    virtual int GetCalibMode() const = 0;
    virtual void SetCalibMode(const int& calibMode) = 0;
    virtual int GetFtmsRawMode() const = 0;
    virtual void SetFtmsRawMode(const int& ftmsRawMode) = 0;
    virtual double GetFreqLow() const = 0;
    virtual void SetFreqLow(const double& freqLow) = 0;
    virtual double GetFreqWidth() const = 0;
    virtual void SetFreqWidth(const double& freqWidth) = 0;
    virtual int GetSize() const = 0;
    virtual void SetSize(const int& size) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsPhysicalFTMS> ICalibrationConstantsPhysicalFTMSPtr;

}} // namespace mivo::calibration
