// Conversion of fractional indices and bounds to int without undefined
// behaviour: truncation toward zero, saturating at the int range.
#pragma once

#include <climits>
#include <cmath>

namespace mivo { namespace calibration {

// False, value unchanged, for NaN.
inline bool truncateSaturating(double number, int& value) {
    if (std::isnan(number))
        return false;
    const double t = std::trunc(number);
    if (t <= static_cast<double>(INT_MIN))
        value = INT_MIN;
    else if (t >= static_cast<double>(INT_MAX))
        value = INT_MAX;
    else
        value = static_cast<int>(t);
    return true;
}

// (int)(v + 0.5), the index of a fractional index; NaN gives 0.
inline int roundedIndex(double v) {
    int index = 0;
    truncateSaturating(v + 0.5, index);
    return index;
}

}} // namespace mivo::calibration
