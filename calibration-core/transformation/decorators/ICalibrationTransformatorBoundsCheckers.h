// The faces of the two bounds checkers: the raw-value bounds and the index
// bounds they clamp to. Both are plain accessors; any value is stored as given.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/transformation/decorators/ICalibrationTransformatorDecorator.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationTransformatorRawBoundsChecker : public virtual ICalibrationTransformatorDecorator,
                                                  public virtual ICloneable {
public:
    virtual double GetMinRaw() const = 0;
    virtual void SetMinRaw(const double& minRaw) = 0;
    virtual double GetMaxRaw() const = 0;
    virtual void SetMaxRaw(const double& maxRaw) = 0;
};

class ICalibrationTransformatorIndexBoundsChecker : public virtual ICalibrationTransformatorDecorator,
                                                    public virtual ICloneable {
public:
    virtual double GetMinIndex() const = 0;
    virtual void SetMinIndex(const double& minIndex) = 0;
    virtual double GetMaxIndex() const = 0;
    virtual void SetMaxIndex(const double& maxIndex) = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorRawBoundsChecker> ICalibrationTransformatorRawBoundsCheckerPtr;
typedef boost::shared_ptr<ICalibrationTransformatorIndexBoundsChecker> ICalibrationTransformatorIndexBoundsCheckerPtr;

}} // namespace mivo::calibration
