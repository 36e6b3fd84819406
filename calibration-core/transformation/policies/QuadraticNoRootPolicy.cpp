// The coefficient update of the plain quadratic raw-mass policy.
#include "calibration-core/transformation/policies/QuadraticNoRootPolicy.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Transformation {

// Reads the three coefficients through the quadratic computation view and derives from c1 what
// RawToMass needs for each value; a failed cast throws before the first write.
void RMQuadratic<NoSquareRoot>::UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr& functional) {
    const ICalibrationConstantsFunctionalComputationQuadraticPtr quadratic =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationQuadratic>(functional);
    if (!quadratic)
        throwNotComputationQuadratic();
    c0 = quadratic->GetC0();
    c1 = quadratic->GetC1();
    c2 = quadratic->GetC2();
    // Sharing the sign of c1 keeps q in RawToMass free of cancellation.
    sign = c1 < 0 ? -1.0 : 1.0;
    c1Squared = c1 * c1;
}

}}} // namespace mivo::calibration::Transformation
