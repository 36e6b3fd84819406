// Face of every transformator that wraps another one (bounds checkers, the
// high-precision and post-source-decay corrections): the chain is walked inward
// through GetDecoratedTransformator down to the base model.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationTransformatorDecorator : public virtual ICloneable {
public:
    // The stored inner transformator itself, not a copy.
    virtual ICalibrationTransformatorPtr GetDecoratedTransformator() const = 0;
    // Shares the given pointer as the new inner transformator.
    virtual void SetDecoratedTransformator(const ICalibrationTransformatorPtr& transformator) = 0;
    virtual int GetDecoratedCalibMode() const = 0;
    virtual void SetDecoratedCalibMode(int calibMode) = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorDecorator> ICalibrationTransformatorDecoratorPtr;

// Bounds are stored as given, without checks.
class ICalibrationTransformatorRawBoundsChecker : public virtual ICloneable {
public:
    virtual double GetMinRaw() const = 0;
    virtual void SetMinRaw(const double& minRaw) = 0;
    virtual double GetMaxRaw() const = 0;
    virtual void SetMaxRaw(const double& maxRaw) = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorRawBoundsChecker> ICalibrationTransformatorRawBoundsCheckerPtr;

class ICalibrationTransformatorIndexBoundsChecker : public virtual ICloneable {
public:
    virtual double GetMinIndex() const = 0;
    virtual void SetMinIndex(const double& minIndex) = 0;
    virtual double GetMaxIndex() const = 0;
    virtual void SetMaxIndex(const double& maxIndex) = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorIndexBoundsChecker> ICalibrationTransformatorIndexBoundsCheckerPtr;

}} // namespace mivo::calibration
