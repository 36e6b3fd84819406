// Physical constants of every time-of-flight family: sample i lies at flight
// time delay + i * base.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysical.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationConstantsPhysicalTOF : public virtual ICalibrationConstantsPhysical {
public:
    virtual double GetTimeDelay() const = 0;
    virtual void SetTimeDelay(const double& timeDelay) = 0;
    virtual double GetTimeBase() const = 0;
    virtual void SetTimeBase(const double& timeBase) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsPhysicalTOF> ICalibrationConstantsPhysicalTOFPtr;

}} // namespace mivo::calibration
