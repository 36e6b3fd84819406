// Default bodies of the function element interface, among them the element inverse: a
// sign-change test on the bracket, then a bracketed Newton-Raphson refinement that never
// raises, so that a failed inversion is a flag and not an error.
#include "math-functions/cfunction/CFuncBaseElem.h"

#include "math-functions/cfunction/CFunctionImp.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace mivo { namespace math {

namespace {

double signOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Newton-Raphson on f(x) -> (g, g') inside [lo, hi], the classic bracketed form: steps that
// leave the bracket are halved towards the bound, steps that stop shrinking become half the
// distance to a bound, a zero derivative moves half way to a bound, and losing the bracket
// or an inverted bracket raise nothing (newer library versions throw there). Ends when a
// step is no larger than |x| * 2^(1 - digits) or the budget is used; maxIter receives the
// number of iterations used.
template <class F>
double newtonIterate(F f, double guess, double lo, double hi, int digits, std::uintmax_t& maxIter) {
    double f0 = 0, f1 = 0, lastF0 = 0;
    double result = guess;
    const double factor = std::ldexp(1.0, 1 - digits);
    double delta = std::numeric_limits<double>::max();
    double delta1 = delta;
    double delta2 = delta;
    std::uintmax_t count = maxIter;

    do {
        lastF0 = f0;
        delta2 = delta1;
        delta1 = delta;
        f(result, f0, f1);
        --count;
        if (f0 == 0)
            break;
        if (f1 == 0) {
            // Zero derivative: step half way towards the bound on the side the function
            // value says, pretending on the first iteration that the last point was a bound.
            if (lastF0 == 0) {
                guess = (result == lo) ? hi : lo;
                double unused = 0;
                f(guess, lastF0, unused);
                delta = guess - result;
            }
            if (signOf(lastF0) * signOf(f0) < 0)
                delta = (delta < 0) ? (result - lo) / 2 : (result - hi) / 2;
            else
                delta = (delta < 0) ? (result - hi) / 2 : (result - lo) / 2;
        } else {
            delta = f0 / f1;
        }
        if (std::fabs(delta * 2) > std::fabs(delta2)) {
            // The last two steps did not converge: bisect towards a bound instead.
            delta = (delta > 0) ? (result - lo) / 2 : (result - hi) / 2;
        }
        guess = result;
        result -= delta;
        if (result <= lo) {
            delta = 0.5 * (guess - lo);
            result = guess - delta;
            if (result == lo || result == hi)
                break;
        } else if (result >= hi) {
            delta = 0.5 * (guess - hi);
            result = guess - delta;
            if (result == lo || result == hi)
                break;
        }
        if (delta > 0)
            hi = guess;
        else
            lo = guess;
    } while (count && std::fabs(result * factor) < std::fabs(delta));

    maxIter -= count;
    return result;
}

constexpr std::uintmax_t kNewtonBudget = 2600;
constexpr int kNewtonDigits = 53;
constexpr double kResidualLimit = 1e-6;

} // namespace

CFuncBaseElem& CFuncBaseElem::operator=(const CFuncBaseElem& other) {
    m_nGeomElem = other.m_nGeomElem;
    m_vCoeffIndex = other.m_vCoeffIndex;
    return *this;
}

void CFuncBaseElem::Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                           int mode) const {
    y.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = Value(container, x[i], mode);
}

double CFuncBaseElem::Derivative(const CFunctionImp& container, double x, int mode) const {
    return (Value(container, x + 1e-6, mode) - Value(container, x - 1e-6, mode)) / 2e-6;
}

double CFuncBaseElem::Inverse(const CFunctionImp& container, double y, double xStart, double xMin, double xMax,
                              int& ok, double& residual, int mode) const {
    const double gMin = Value(container, xMin, mode) - y;
    const double gMax = Value(container, xMax, mode) - y;
    if (gMin * gMax > 0) {
        ok = 0;
        residual = Value(container, xStart, mode) - y;
        return xStart;
    }
    std::uintmax_t iterations = kNewtonBudget;
    const double x = newtonIterate(
        [&](double at, double& g, double& dg) {
            g = Value(container, at, mode) - y;
            dg = Derivative(container, at, mode);
        },
        xStart, xMin, xMax, kNewtonDigits, iterations);
    residual = Value(container, x, mode) - y;
    // Written so that a NaN residual is never taken for convergence.
    ok = (std::fabs(residual) <= kResidualLimit && iterations < kNewtonBudget) ? 1 : 0;
    return x;
}

void CFuncBaseElem::Inverse(const CFunctionImp& container, const std::vector<double>& y, std::vector<double>& x,
                            double xStart, double xMin, double xMax, std::vector<int>& ok,
                            std::vector<double>& residual, int mode) const {
    x.resize(y.size());
    ok.resize(y.size());
    residual.resize(y.size());
    double start = xStart;
    for (std::size_t i = 0; i < y.size(); ++i) {
        x[i] = Inverse(container, y[i], start, xMin, xMax, ok[i], residual[i], mode);
        start = x[i];
    }
}

void CFuncBaseElem::GetXValues(const CFunctionImp& container, std::vector<double>& x) const {
    const CGeomBaseElem& geom = container.GetGeomElem(m_nGeomElem);
    x.resize(geom.GetVertexCount());
    for (unsigned int i = 0; i < x.size(); ++i)
        x[i] = container.GetPoint(geom.GetVertex(i)).GetX();
}

bool CFuncBaseElem::IsInside(const CFunctionImp& container, double x) const {
    return container.GetGeomElem(m_nGeomElem).Contains(container, x);
}

}} // namespace mivo::math
