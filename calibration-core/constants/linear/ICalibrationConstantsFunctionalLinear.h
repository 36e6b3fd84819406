// Functional constants of the plain linear model: mass = c0 + c1 * raw.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationConstantsFunctionalLinear : public virtual ICalibrationConstantsFunctional {
public:
    virtual double GetC0() const = 0;
    virtual void SetC0(const double& c0) = 0;
    virtual double GetC1() const = 0;
    virtual void SetC1(const double& c1) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsFunctionalLinear> ICalibrationConstantsFunctionalLinearPtr;

}} // namespace mivo::calibration
