// The tolerance by which constants objects compare their numbers: equal within
// three machine epsilons relative to the larger magnitude.
#pragma once

#include <algorithm>
#include <cmath>

namespace mivo { namespace calibration { namespace Constants {

constexpr double kConstantsRelativeTolerance = 6.661338147750939e-16;

// Two zeros are equal; a NaN never is.
inline bool nearlyEqual(double a, double b) {
    return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * kConstantsRelativeTolerance;
}

}}} // namespace mivo::calibration::Constants
