// The knot interval search and its cursor; the cursor's test of an interval is the
// search's own rule, so both give one interval for every x.
#include "math-functions/splines/KnotIntervals.h"

#include "diagnostics/ThrowHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mivo { namespace math {

namespace {

// Whether knotInterval would give lo for x: the first and last intervals reach outward.
bool holds(const std::vector<double>& xk, std::size_t lo, double x) {
    return (lo == 0 || xk[lo] <= x) && (lo + 2 == xk.size() || x < xk[lo + 1]);
}

} // namespace

void requireAscendingKnots(const std::vector<double>& xk) {
    for (std::size_t i = 0; i < xk.size(); ++i) {
        if (std::isnan(xk[i]) || (i > 0 && xk[i] < xk[i - 1]))
            MIVO_THROW(std::invalid_argument("not initialized correctly, knots not ascending"));
    }
}

std::size_t knotInterval(const std::vector<double>& xk, double x) {
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(xk.begin(), xk.end(), x) - xk.begin());
    return std::min(k == 0 ? 0 : k - 1, xk.size() - 2);
}

std::size_t nextKnotInterval(const std::vector<double>& xk, std::size_t lo, double x) {
    if (lo + 2 <= xk.size() && holds(xk, lo, x))
        return lo;
    if (lo + 3 <= xk.size() && holds(xk, lo + 1, x))
        return lo + 1;
    if (lo > 0 && lo + 1 < xk.size() && holds(xk, lo - 1, x))
        return lo - 1;
    return knotInterval(xk, x);
}

}} // namespace mivo::math
