// Functional constants of the Vindrel ion traps: mass as a quadratic polynomial
// of the raw value, with the coefficients exactly as the computation views give them.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

// c0, c1 and c2 of this family are those of the quadratic computation view
// (no conversion), so GetC0 ... SetC2 are the view's own operations.
class ICalibrationConstantsFunctionalVindrel : public virtual ICalibrationConstantsFunctional,
                                               public virtual ICalibrationConstantsFunctionalComputationQuadratic {};

typedef boost::shared_ptr<ICalibrationConstantsFunctionalVindrel> ICalibrationConstantsFunctionalVindrelPtr;

}} // namespace mivo::calibration
