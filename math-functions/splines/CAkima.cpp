// The Hermite cubic of one interval and the interval search of the Akima evaluator; the
// vector form carries the interval from point to point and lands on the same interval as
// the point form, so both give identical values.
#include "math-functions/splines/CAkima.h"

#include "diagnostics/ThrowHelpers.h"
#include "math-functions/splines/KnotIntervals.h"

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

// The constraint of the flag on the value of the interval between knot values y0 and y1:
// > 0 not below the smaller, < 0 not above the larger; a clamped value has slope 0.
void constrain(double& y, double& dy, double y0, double y1, int flag) {
    if (flag > 0) {
        const double floor = std::min(y0, y1);
        if (y < floor) {
            y = floor;
            dy = 0;
        }
    } else if (flag < 0) {
        const double ceiling = std::max(y0, y1);
        if (y > ceiling) {
            y = ceiling;
            dy = 0;
        }
    }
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
    constrain(y, dy, yk[lo], yk[hi], flag);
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
        constrain(y, dy, yk[0], yk[1], flag);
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
    const std::size_t lo = hint == nullptr ? knotInterval(xk, x) : (*hint = nextKnotInterval(xk, *hint, x));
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
