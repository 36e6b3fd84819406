// The functional constants every transformator owns: the coefficients of the
// raw-to-mass relation of one instrument family with their calibration mode.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace mivo { namespace calibration {

class ICalibrationConstantsFunctional;
typedef boost::shared_ptr<ICalibrationConstantsFunctional> ICalibrationConstantsFunctionalPtr;

class ICalibrationConstantsFunctional : public virtual ICloneable {
public:
    virtual int GetCalibMode() const = 0;
    virtual void SetCalibMode(const int& calibMode) = 0;
    virtual bool IsEqual(ICalibrationConstantsFunctionalPtr other) const = 0;
    virtual int GetCalibrationStrategy() const = 0;
    virtual void AssimilateIndexOffset(double indexOffset) = 0;
    virtual std::string ToString() const = 0;
};

}} // namespace mivo::calibration
