// The physical constants every transformator owns: the instrument quantities
// that place the samples of a spectrum on the raw axis.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace mivo { namespace calibration {

class ICalibrationConstantsPhysical;
typedef boost::shared_ptr<ICalibrationConstantsPhysical> ICalibrationConstantsPhysicalPtr;

class ICalibrationConstantsPhysical : public virtual ICloneable {
public:
    virtual bool IsEqual(ICalibrationConstantsPhysicalPtr other) const = 0;
    virtual void SetRawStart(double raw, double rawLimit) = 0;
    virtual void AssimilateIndexOffset(double indexOffset) = 0;
    virtual std::string ToString() const = 0;
};

}} // namespace mivo::calibration
