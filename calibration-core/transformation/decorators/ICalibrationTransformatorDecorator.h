// The face of every transformator that wraps another one (high-precision and
// post-source-decay corrections, raw and index bounds checkers). Chains of
// decorators are walked through it; the calibration mode always lives in the
// innermost model.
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

}} // namespace mivo::calibration
