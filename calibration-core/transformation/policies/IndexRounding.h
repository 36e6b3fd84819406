// The one place where the calibration code turns a double into an int index:
// truncation toward zero that saturates, so NaN and values beyond the int range
// give a defined index instead of undefined behaviour.
#pragma once

#include <climits>
#include <cmath>

namespace mivo { namespace calibration { namespace Transformation {

// Truncates toward zero; below INT_MIN gives INT_MIN, above INT_MAX gives
// INT_MAX, and NaN gives INT_MIN (the value the processors' own conversion
// reports for it, so callers see the same "no index" marker as before).
// The bounds are chosen first and one conversion follows, so that a vector loop
// takes it.
inline int saturatingTruncateToInt(double value) {
    const double bounded = std::isnan(value) || value <= static_cast<double>(INT_MIN) ? static_cast<double>(INT_MIN)
                           : value >= static_cast<double>(INT_MAX)                    ? static_cast<double>(INT_MAX)
                                                                                      : value;
    return static_cast<int>(bounded);
}

// The index of a fractional index: add 0.5 and truncate toward zero, so every
// fractional index above -1.5 and below 0.5 gives 0.
inline int roundToIndex(double dindex) { return saturatingTruncateToInt(dindex + 0.5); }

}}} // namespace mivo::calibration::Transformation
