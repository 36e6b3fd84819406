// The views the calibration source tests take of a transformator: its class, and its
// constants as one family's interface (empty where it is not of that kind).
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

namespace mivo { namespace test {

template <class T>
boost::shared_ptr<T> as(const calibration::ICalibrationTransformatorPtr& trafo) {
    return boost::dynamic_pointer_cast<T>(trafo);
}
template <class T>
boost::shared_ptr<T> functionalOf(const calibration::ICalibrationTransformatorPtr& trafo) {
    return boost::dynamic_pointer_cast<T>(trafo->GetFunctionalConstants());
}
template <class T>
boost::shared_ptr<T> physicalOf(const calibration::ICalibrationTransformatorPtr& trafo) {
    return boost::dynamic_pointer_cast<T>(trafo->GetPhysicalConstants());
}

}} // namespace mivo::test
