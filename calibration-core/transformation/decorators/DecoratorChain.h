// Walking a decorator chain: the outermost decorator of a kind, the base model,
// unlinking a decorator in place, and setting the bounds of the chain's checker
// (or wrapping a copy of the chain in a new one). The calibration utilities and
// the text and blob writers go through these.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

// The outermost element of the chain that offers T, or null.
template <class T>
boost::shared_ptr<T> FindInChain(const ICalibrationTransformatorConstPtr& chain) {
    ICalibrationTransformatorPtr current = boost::const_pointer_cast<ICalibrationTransformator>(chain);
    while (current) {
        const boost::shared_ptr<T> found = boost::dynamic_pointer_cast<T>(current);
        if (found)
            return found;
        const ICalibrationTransformatorDecoratorPtr decorator =
            boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(current);
        if (!decorator)
            break;
        current = decorator->GetDecoratedTransformator();
    }
    return boost::shared_ptr<T>();
}

// The first element that is no decorator (the argument itself when it is none).
ICalibrationTransformatorPtr GetBaseTransformator(const ICalibrationTransformatorPtr& chain);

// Without the chain's outermost T: the argument's inner transformator when the
// argument is a T (nothing changed), else the argument with that T unlinked in place.
template <class T>
ICalibrationTransformatorPtr RemoveFromChain(const ICalibrationTransformatorPtr& chain) {
    const ICalibrationTransformatorDecoratorPtr outer = boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(chain);
    if (boost::dynamic_pointer_cast<T>(chain) && outer)
        return outer->GetDecoratedTransformator();
    ICalibrationTransformatorDecoratorPtr parent = outer;
    while (parent) {
        const ICalibrationTransformatorPtr current = parent->GetDecoratedTransformator();
        const ICalibrationTransformatorDecoratorPtr currentDecorator =
            boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(current);
        if (boost::dynamic_pointer_cast<T>(current) && currentDecorator) {
            parent->SetDecoratedTransformator(currentDecorator->GetDecoratedTransformator());
            break;
        }
        parent = currentDecorator;
    }
    return chain;
}

inline bool HasHPC(const ICalibrationTransformatorConstPtr& chain) {
    return static_cast<bool>(FindInChain<ICalibrationTransformatorHPC>(chain));
}
inline ICalibrationTransformatorHPCPtr FindHPC(const ICalibrationTransformatorConstPtr& chain) {
    return FindInChain<ICalibrationTransformatorHPC>(chain);
}

// The chain's checker with both bounds set in place, returned; or, when the chain
// holds none, a new checker around a deep copy of the chain.
ICalibrationTransformatorPtr SetRawBounds(const ICalibrationTransformatorPtr& chain, double minRaw, double maxRaw);
ICalibrationTransformatorPtr SetIndexBounds(const ICalibrationTransformatorPtr& chain, double minIndex,
                                            double maxIndex);

}} // namespace mivo::calibration
