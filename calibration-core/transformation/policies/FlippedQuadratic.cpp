// The errors of the flipped quadratic solver's linear case and the coefficient
// update of the quadratic FTMS relation.
#include "calibration-core/transformation/policies/FlippedQuadratic.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

// Holds the two errors for a polynomial without a quadratic term and loads the coefficients of the
// quadratic relation. Both error functions take no arguments and return nothing, the form a
// failure sink expects, so a formula can hand them over uncalled.
void throwNegativeSlope() { MIVO_THROW(std::runtime_error("Case b*x + c with negative slope.")); }

void throwConstantPolynomial() { MIVO_THROW(std::runtime_error("Polynomial is constant.")); }

void RMQuadraticTilt::UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
    const ICalibrationConstantsFunctionalComputationQuadraticPtr quadratic =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationQuadratic>(functional);
    // The cast of a null pointer is null too, so missing constants raise this error as well. The
    // coefficients are assigned only afterwards and keep their old values.
    if (!quadratic)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::RMQuadraticTilt::UpdateFunctionalConstants(const "
            "ICalibrationConstantsFunctionalPtr funConsts): funConsts is not of type "
            "ICalibrationConstantsFunctionalComputationQuadratic."));
    c0 = quadratic->GetC0();
    c1 = quadratic->GetC1();
    c2 = quadratic->GetC2();
}

}}} // namespace mivo::calibration::Transformation
