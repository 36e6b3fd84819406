// The chain operations that build or change checkers.
#include "calibration-core/transformation/decorators/DecoratorChain.h"

#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorRawBoundsChecker.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace calibration {

// Walks inward through nested decorators to the base model, and sets bounds either on a checker
// already in the chain or on a new one wrapped around it. The walk ends at the first element that
// is not a decorator, so a null chain comes back as null.
ICalibrationTransformatorPtr GetBaseTransformator(const ICalibrationTransformatorPtr& chain) {
    ICalibrationTransformatorPtr current = chain;
    for (;;) {
        const ICalibrationTransformatorDecoratorPtr decorator =
            boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(current);
        if (!decorator)
            return current;
        current = decorator->GetDecoratedTransformator();
    }
}

ICalibrationTransformatorPtr SetRawBounds(const ICalibrationTransformatorPtr& chain, double minRaw, double maxRaw) {
    // The outermost raw checker wins; any deeper one keeps its bounds.
    const ICalibrationTransformatorRawBoundsCheckerPtr checker =
        FindInChain<ICalibrationTransformatorRawBoundsChecker>(chain);
    if (checker) {
        checker->SetMinRaw(minRaw);
        checker->SetMaxRaw(maxRaw);
        // The checker interface does not derive from ICalibrationTransformator, hence the cast.
        // The result is the checker itself, so a caller that needs decorators above it must keep
        // chain.
        return boost::dynamic_pointer_cast<ICalibrationTransformator>(checker);
    }
    return boost::make_shared<Transformation::CalibrationTransformatorRawBoundsChecker>(chain, minRaw, maxRaw);
}

ICalibrationTransformatorPtr SetIndexBounds(const ICalibrationTransformatorPtr& chain, double minIndex,
                                            double maxIndex) {
    // Only index checkers match, so a raw checker in the chain is passed over and left unchanged.
    const ICalibrationTransformatorIndexBoundsCheckerPtr checker =
        FindInChain<ICalibrationTransformatorIndexBoundsChecker>(chain);
    if (checker) {
        checker->SetMinIndex(minIndex);
        checker->SetMaxIndex(maxIndex);
        return boost::dynamic_pointer_cast<ICalibrationTransformator>(checker);
    }
    return boost::make_shared<Transformation::CalibrationTransformatorIndexBoundsChecker>(chain, minIndex, maxIndex);
}

}} // namespace mivo::calibration
