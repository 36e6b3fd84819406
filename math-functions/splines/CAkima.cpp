// The Hermite cubic of one interval and the interval search of the Akima evaluator; the
// vector form carries the interval from point to point and lands on the same interval as
// the point form, so both give identical values.
#include "math-functions/splines/CAkima.h"

#include "diagnostics/ThrowHelpers.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace mivo { namespace math {

namespace {

void checkTables(const std::vector<double>& xk, const std::vector<double>& yk, const std::vector<double>& dk) {
    if (yk.size() != xk.size())
        MIVO_THROW(std::invalid_argument("CalcInterpolation failed because y.size() " + std::to_string(yk.size()) +
                                         "!= x.size() " + std::to_string(xk.size())));
    if (dk.size() != xk.size())
        MIVO_THROW(std::invalid_argument("CalcInterpolation failed because dy.size() " +
                                         std::to_string(dk.size()) + "!= x.size() " + std::to_string(xk.size())));
}

// The interval of x inside [xk[0], xk[n-1]] (n >= 2): the last knot not above x, the last
// interval for x at the last knot.
std::size_t intervalOf(const std::vector<double>& xk, double x) {
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(xk.begin(), xk.end(), x) - xk.begin());
    return std::min(k == 0 ? 0 : k - 1, xk.size() - 2);
}

bool holds(const std::vector<double>& xk, std::size_t lo, double x) {
    return xk[lo] <= x && (x < xk[lo + 1] || (lo + 2 == xk.size() && x == xk[lo + 1]));
}

void hermite(double x, double& y, double& dy, const std::vector<double>& xk, const std::vector<double>& yk,
             const std::vector<double>& dk, std::size_t lo, int flag) {
    const std::size_t hi = lo + 1;
    const double h = xk[hi] - xk[lo];
    const double t = x - xk[lo];
    const double m = (yk[hi] - yk[lo]) / h;
    const double d0 = dk[lo];
    const double d1 = dk[hi];
    const double c2 = (3 * m - 2 * d0 - d1) / h;
    const double c3 = (d0 + d1 - 2 * m) / (h * h);
    y = yk[lo] + d0 * t + c2 * t * t + c3 * t * t * t;
    dy = d0 + 2 * c2 * t + 3 * c3 * t * t;
    if (flag > 0) {
        const double floor = std::min(yk[lo], yk[hi]);
        if (y < floor) {
            y = floor;
            dy = 0;
        }
    } else if (flag < 0) {
        const double ceiling = std::max(yk[lo], yk[hi]);
        if (y > ceiling) {
            y = ceiling;
            dy = 0;
        }
    }
}

// Point form with the interval of x already known for n >= 3 inside the knots.
void pointForm(double x, double& y, double& dy, const std::vector<double>& xk, const std::vector<double>& yk,
               const std::vector<double>& dk, int flag, std::size_t* hint) {
    const std::size_t n = xk.size();
    if (n == 0) {
        y = 0;
        dy = 0;
        return;
    }
    if (n == 1) {
        y = yk[0];
        dy = 0;
        return;
    }
    if (n == 2) {
        dy = dk[0];
        y = yk[0] + (x - xk[0]) * dk[0];
        if (flag > 0) {
            const double floor = std::min(yk[0], yk[1]);
            if (y < floor) {
                y = floor;
                dy = 0;
            }
        } else if (flag < 0) {
            const double ceiling = std::max(yk[0], yk[1]);
            if (y > ceiling) {
                y = ceiling;
                dy = 0;
            }
        }
        return;
    }
    if (x < xk[0]) {
        y = yk[0];
        dy = 0;
        return;
    }
    if (x > xk[n - 1]) {
        y = yk[n - 1];
        dy = 0;
        return;
    }
    std::size_t lo;
    if (hint == nullptr) {
        lo = intervalOf(xk, x);
    } else {
        lo = *hint;
        if (!holds(xk, lo, x)) {
            if (lo + 2 < n && holds(xk, lo + 1, x))
                lo = lo + 1;
            else if (lo > 0 && holds(xk, lo - 1, x))
                lo = lo - 1;
            else
                lo = intervalOf(xk, x);
        }
        *hint = lo;
    }
    hermite(x, y, dy, xk, yk, dk, lo, flag);
}

} // namespace

void CAkima::CalcInterpolation(double x, double& y, double& dy, const std::vector<double>& xk,
                               const std::vector<double>& yk, const std::vector<double>& dk, int flag) const {
    checkTables(xk, yk, dk);
    pointForm(x, y, dy, xk, yk, dk, flag, nullptr);
}

void CAkima::CalcInterpolation(const std::vector<double>& x, std::vector<double>& y, std::vector<double>& dy,
                               const std::vector<double>& xk, const std::vector<double>& yk,
                               const std::vector<double>& dk, int flag) const {
    checkTables(xk, yk, dk);
    y.resize(x.size());
    dy.resize(x.size());
    std::size_t hint = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        pointForm(x[i], y[i], dy[i], xk, yk, dk, flag, &hint);
}

}} // namespace mivo::math
