// The coefficient update and the errors of the plain quadratic raw-mass policy.
#include "calibration-core/transformation/policies/QuadraticNoRootPolicy.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

void throwQuadraticViewMissing() {
    MIVO_THROW(std::invalid_argument(
        "mivo::calibration::Transformation::RMQuadratic::UpdateFunctionalConstants(const "
        "ICalibrationConstantsFunctionalPtr funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "funConsts is not of type ICalibrationConstantsFunctionalComputationQuadratic."));
}

void throwQuadraticSolveComplex() {
    throw std::logic_error("complex valued solution in computation due to invalid calibration constants/value range");
}

void RMQuadratic<NoSquareRoot>::UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
    const ICalibrationConstantsFunctionalComputationQuadraticPtr quadratic =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationQuadratic>(functional);
    if (!quadratic)
        throwQuadraticViewMissing();
    c0 = quadratic->GetC0();
    c1 = quadratic->GetC1();
    c2 = quadratic->GetC2();
    sign = c1 < 0 ? -1.0 : 1.0;
    c1Squared = c1 * c1;
}

}}} // namespace mivo::calibration::Transformation
