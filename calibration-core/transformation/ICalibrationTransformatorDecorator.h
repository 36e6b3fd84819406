// The face of every transformator that wraps another one (high-precision and
// post-source-decay corrections, raw and index bounds checkers), and the faces
// of the two checkers. Chains are walked through it; the calibration mode always
// lives in the innermost model.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationTransformatorDecorator : public virtual ICloneable {
public:
    // The held pointer itself, shared with the decorator.
    virtual ICalibrationTransformatorPtr GetDecoratedTransformator() const = 0;
    // Shares the given pointer; nothing derived from the previous one is rebuilt.
    virtual void SetDecoratedTransformator(const ICalibrationTransformatorPtr& decorated) = 0;
    // Both recurse through nested decorators down to the innermost model.
    virtual int GetDecoratedCalibMode() const = 0;
    virtual void SetDecoratedCalibMode(int mode) = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorDecorator> ICalibrationTransformatorDecoratorPtr;
typedef boost::shared_ptr<const ICalibrationTransformatorDecorator> ICalibrationTransformatorDecoratorConstPtr;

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
