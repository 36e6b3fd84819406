// Construction checks and evaluation of the spline elements. The batch forms keep the
// interval from point to point but always land on the interval the point form would use.
#include "math-functions/cfunction/CSpec1dSplineElems.h"

#include "diagnostics/ThrowHelpers.h"
#include "math-functions/splines/KnotIntervals.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace mivo { namespace math {

namespace {

// The count is tested before the order, so a short list reports its size. Equal neighbouring knots
// pass the order check; a NaN or a descending knot does not.
void checkKnots(const std::vector<double>& x, std::size_t minimum) {
    if (x.size() < minimum)
        MIVO_THROW(std::invalid_argument("not initialized correctly, too few knots: " + std::to_string(x.size())));
    requireAscendingKnots(x);
}

} // namespace

// Cubic spline.

CSpec1dCubicSplineElem::CSpec1dCubicSplineElem(unsigned int geomElem, const std::vector<double>& xValues,
                                               const std::vector<double>& yValues)
    : CFuncBaseElem(geomElem) {
    // With 3 knots, yValues must hold 6 numbers: indices 0 to 2 are knot values, 3 to 5 second
    // derivatives. The iterator arithmetic below relies on this length.
    if (yValues.size() != 2 * xValues.size())
        MIVO_THROW(std::invalid_argument("not initialized correctly, 2*xValues.size() != yValues.size()"));
    // Two knots are the least that knotInterval accepts: it computes size() - 2 in unsigned
    // arithmetic, which would wrap with fewer.
    checkKnots(xValues, 2);
    const std::size_t n = xValues.size();
    m_vX = xValues;
    m_vY.assign(yValues.begin(), yValues.begin() + n);
    m_vY2.assign(yValues.begin() + n, yValues.end());
}

std::unique_ptr<CFuncBaseElem> CSpec1dCubicSplineElem::Clone() const {
    return std::make_unique<CSpec1dCubicSplineElem>(*this);
}

// The base part is taken from any element, the spline tables only from one with the same type
// code. That comparison is what makes the static_cast valid.
CSpec1dCubicSplineElem& CSpec1dCubicSplineElem::operator=(const CFuncBaseElem& other) {
    CFuncBaseElem::operator=(other);
    if (other.GetType() == GetType()) {
        const auto& o = static_cast<const CSpec1dCubicSplineElem&>(other);
        m_vX = o.m_vX;
        m_vY = o.m_vY;
        m_vY2 = o.m_vY2;
    }
    return *this;
}

// The weights a and b sum to 1, and the cubic terms vanish at both knots, so knot values are met
// exactly. For knots 0 and 2, values 1 and 3, second derivatives 0 and 6, x = 1 gives a = b = 0.5:
// the linear part is 2, the correction -0.375 * 6 * 4 / 6 = -1.5, the result 0.5. Beyond the knots
// the end cubic simply continues.
double CSpec1dCubicSplineElem::ValueIn(double x, std::size_t lo) const {
    const std::size_t hi = lo + 1;
    const double h = m_vX[hi] - m_vX[lo];
    const double a = (m_vX[hi] - x) / h;
    const double b = (x - m_vX[lo]) / h;
    return a * m_vY[lo] + b * m_vY[hi] + ((a * a * a - a) * m_vY2[lo] + (b * b * b - b) * m_vY2[hi]) * (h * h) / 6.0;
}

double CSpec1dCubicSplineElem::Value(const CFunctionImp&, double x, int) const {
    return ValueIn(x, knotInterval(m_vX, x));
}

void CSpec1dCubicSplineElem::Values(const CFunctionImp&, const std::vector<double>& x, std::vector<double>& y,
                                    int) const {
    y.resize(x.size());
    std::size_t lo = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        lo = i == 0 ? knotInterval(m_vX, x[i]) : nextKnotInterval(m_vX, lo, x[i]);
        y[i] = ValueIn(x[i], lo);
    }
}

void CSpec1dCubicSplineElem::GetXValues(const CFunctionImp&, std::vector<double>& x) const { x = m_vX; }

// Akima.

CSpec1dAkimaElem::CSpec1dAkimaElem(unsigned int geomElem, const std::vector<double>& xValues,
                                   const std::vector<double>& yValues)
    : CFuncBaseElem(geomElem), m_dMinValue(std::numeric_limits<double>::min()) {
    const std::size_t n = xValues.size();
    if (yValues.size() != 2 * n && yValues.size() != 2 * n + 1)
        MIVO_THROW(std::invalid_argument("2*xValues.size() " + std::to_string(n) + " != yValues.size() " +
                                         std::to_string(yValues.size())));
    // One knot is enough here, because CAkima then returns that knot's value as a constant.
    checkKnots(xValues, 1);
    // Without the extra number the floor stays at the smallest positive normal double, so zero and
    // negative results come out as a tiny positive value. Negative results need an explicit
    // negative floor.
    if (yValues.size() == 2 * n + 1)
        m_dMinValue = yValues[2 * n];
    m_vX = xValues;
    m_vY.assign(yValues.begin(), yValues.begin() + n);
    m_vDy.assign(yValues.begin() + n, yValues.begin() + 2 * n);
}

std::unique_ptr<CFuncBaseElem> CSpec1dAkimaElem::Clone() const { return std::make_unique<CSpec1dAkimaElem>(*this); }

// GetType() is virtual, so a position-constrained element compares its own code and takes no
// tables from a plain Akima element.
CSpec1dAkimaElem& CSpec1dAkimaElem::operator=(const CFuncBaseElem& other) {
    CFuncBaseElem::operator=(other);
    if (other.GetType() == GetType()) {
        const auto& o = static_cast<const CSpec1dAkimaElem&>(other);
        m_dMinValue = o.m_dMinValue;
        m_vX = o.m_vX;
        m_vY = o.m_vY;
        m_vDy = o.m_vDy;
    }
    return *this;
}

// The floor is applied after the interval constraint. With y as first argument of std::max, a NaN
// stays NaN.
double CSpec1dAkimaElem::Value(const CFunctionImp&, double x, int) const {
    double y = 0;
    double dy = 0;
    m_akima.CalcInterpolation(x, y, dy, m_vX, m_vY, m_vDy, ConstraintFlag());
    return std::max(y, m_dMinValue);
}

void CSpec1dAkimaElem::Values(const CFunctionImp&, const std::vector<double>& x, std::vector<double>& y,
                              int) const {
    std::vector<double> slopes;
    m_akima.CalcInterpolation(x, y, slopes, m_vX, m_vY, m_vDy, ConstraintFlag());
    for (double& v : y)
        v = std::max(v, m_dMinValue);
}

void CSpec1dAkimaElem::GetXValues(const CFunctionImp&, std::vector<double>& x) const { x = m_vX; }

// The inherited Clone would build a plain CSpec1dAkimaElem and so lose the constraint flag of 1.
std::unique_ptr<CFuncBaseElem> CSpec1dAkimaPosConstrainedElem::Clone() const {
    return std::make_unique<CSpec1dAkimaPosConstrainedElem>(*this);
}

}} // namespace mivo::math
