// Default bodies of the function container: batch evaluation, central-difference
// derivative, the container inverse (Newton, then bisection on the bracket) and the
// deep copy used by every Clone.
#include "math-functions/cfunction/CFunctionImp.h"

#include <algorithm>
#include <cmath>

namespace mivo { namespace math {

// Evaluates, differentiates and inverts a function through the virtual single-point operator(), so
// a derived class gets the batch forms, slope and inverse from that one method. The inverse first
// checks that y is bracketed, then tries Newton steps and falls back to bisection over the full
// bracket. CopyContentsFrom clones the owned points and elements in order, which keeps the indices
// between them valid.
CFunctionImp::~CFunctionImp() = default;

void CFunctionImp::Init(const std::vector<double>& xValues, const std::vector<double>& yValues,
                        const std::vector<int>& params, int& status) {
    // Parameters are stored before the build because the derived Init may read m_vParams while it
    // chooses its exponents.
    if (&params != &m_vParams)
        m_vParams = params;
    Init(xValues, yValues, status);
}

void CFunctionImp::operator()(const std::vector<double>& x, std::vector<double>& y) const {
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i)
        y[i] = (*this)(x[i], 1);
}

double CFunctionImp::Derivative(double x, int mode) const {
    return ((*this)(x + 1e-6, mode) - (*this)(x - 1e-6, mode)) / 2e-6;
}

double CFunctionImp::Inverse(double y, double xStart, double xMin, double xMax, int& ok, double& residual) const {
    // The tolerance scales with the target: y = 200 accepts a residual up to 2e-8.
    const double tol = std::fabs(y) * 1e-10;
    double gMin = (*this)(xMin, 1) - y;
    const double gMax = (*this)(xMax, 1) - y;
    // Equal signs at both ends mean no crossing is guaranteed, so xStart comes back with ok = 0
    // and its own residual.
    if (gMin * gMax > 0) {
        ok = 0;
        residual = (*this)(xStart, 1) - y;
        return xStart;
    }

    double x = xStart;
    double d = Derivative(x, 1);
    double g = (*this)(x, 1) - y;
    for (int i = 0; i < 1000; ++i) {
        if (std::fabs(g) <= tol) {
            ok = 1;
            residual = g;
            return x;
        }
        // Written as a negation so that a NaN slope counts as flat too; the step is then 0 and the
        // loop hands over to bisection.
        const bool flat = !(std::fabs(d) > 1e-18);
        const double step = flat ? 0.0 : g / d;
        x -= step;
        g = (*this)(x, 1) - y;
        d = Derivative(x, 1);
        if (x <= xMin || x >= xMax || flat)
            break;
    }

    double lo = xMin;
    double hi = xMax;
    double m = (lo + hi) * 0.5;
    g = (*this)(m, 1) - y;
    for (int halvings = 0; std::fabs(g) > tol && halvings < 10000; ++halvings) {
        m = (lo + hi) * 0.5;
        g = (*this)(m, 1) - y;
        // The end whose sign matches gMin moves to m, so the crossing stays between lo and hi. For
        // f(x) = x, y = 3 on [0, 8]: m = 4 gives g = 1 and hi = 4, m = 2 gives g = -1 and lo = 2,
        // then m = 3 hits.
        if ((g < 0 && gMin < 0) || (g > 0 && gMin > 0)) {
            lo = m;
            gMin = g;
        } else {
            hi = m;
        }
    }
    residual = g;
    ok = std::fabs(g) < tol ? 1 : 0;
    return m;
}

void CFunctionImp::Inverse(const std::vector<double>& y, std::vector<double>& x, double xStart, double xMin,
                           double xMax, std::vector<int>& ok, std::vector<double>& residual) const {
    const std::size_t n = std::min(y.size(), x.size());
    ok.resize(n);
    residual.resize(n);
    double start = xStart;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = Inverse(y[i], start, xMin, xMax, ok[i], residual[i]);
        // Each solution starts the next search, which shortens the Newton path when neighbouring
        // targets are close.
        start = x[i];
    }
}

void CFunctionImp::GetXValues(std::vector<double>& x) const {
    x.resize(m_vPoints.size());
    for (std::size_t i = 0; i < m_vPoints.size(); ++i)
        x[i] = m_vPoints[i]->GetX();
}

void CFunctionImp::CopyContentsFrom(const CFunctionImp& other) {
    m_nLevels = other.m_nLevels;
    m_vParams = other.m_vParams;
    m_vCoefficients = other.m_vCoefficients;
    // The lists are cleared before other is read, so other must be a different object.
    m_vPoints.clear();
    m_vGeomElems.clear();
    m_vFuncElems.clear();
    m_vPoints.reserve(other.m_vPoints.size());
    for (const auto& p : other.m_vPoints)
        m_vPoints.push_back(p->Clone());
    m_vGeomElems.reserve(other.m_vGeomElems.size());
    for (const auto& g : other.m_vGeomElems)
        m_vGeomElems.push_back(g->Clone());
    m_vFuncElems.reserve(other.m_vFuncElems.size());
    for (const auto& f : other.m_vFuncElems)
        m_vFuncElems.push_back(f->Clone());
}

}} // namespace mivo::math
