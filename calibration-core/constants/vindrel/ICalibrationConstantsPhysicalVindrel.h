// Physical constants of the Vindrel ion traps: the acquisition grid as begin
// raw mass and measurements per raw mass.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysical.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationConstantsPhysicalVindrel : public virtual ICalibrationConstantsPhysical {
public:
    virtual double GetBeginRawMass() const = 0;
    virtual void SetBeginRawMass(const double& beginRawMass) = 0;
    virtual double GetMeasurementsPerRawMass() const = 0;
    virtual void SetMeasurementsPerRawMass(const double& measurementsPerRawMass) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsPhysicalVindrel> ICalibrationConstantsPhysicalVindrelPtr;

}} // namespace mivo::calibration
