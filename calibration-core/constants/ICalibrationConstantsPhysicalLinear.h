// The a0/a1 view that every physical constants class offers: raw offset and raw
// step of the index axis, read by the raw-to-index mapping of the models.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysical.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationConstantsPhysicalLinear : public virtual ICalibrationConstantsPhysical {
public:
    virtual double GetA0() const = 0;
    virtual double GetA1() const = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsPhysicalLinear> ICalibrationConstantsPhysicalLinearPtr;

}} // namespace mivo::calibration
