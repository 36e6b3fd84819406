// Evaluation of the polynomial elements. Bounds are checked when an element is built: a
// NaN or descending range would make the continuation outside the range meaningless.
#include "math-functions/cfunction/CSpec1dPolynomElems.h"

#include "diagnostics/ThrowHelpers.h"

#include <cmath>
#include <stdexcept>

namespace mivo { namespace math {

namespace {

// Evaluates polynomials with coefficients in ascending order and continues them outside their
// range in a way that depends on the class: not at all, as the identity, along the tangent, or
// with a damped return to the identity. The base class keeps the coefficients and runs the Horner
// loops, and the derived classes decide between inside and outside and pick the nearer bound.
// Value and Derivative make the same choice for a given x, so a slope belongs to the branch that
// gave the value. Ranges are settled in the constructors and change later only by assignment.
constexpr double kTolerance = 1e-10;
// +-2^1023: a range no finite value of interest leaves.
const double kWholeAxis = std::ldexp(1.0, 1023);

// Equal bounds are allowed and leave a range of one point plus the tolerance.
void checkBounds(double lo, double hi) {
    if (std::isnan(lo) || std::isnan(hi))
        MIVO_THROW(std::invalid_argument("not initialized correctly, range bound is NaN"));
    if (lo > hi)
        MIVO_THROW(std::invalid_argument("not initialized correctly, range bounds descending"));
}

// The tolerance is absolute, so with range 0 to 1 an x of -5e-11 is still inside. NaN is outside.
bool insideRange(const std::vector<double>& range, double x) {
    return range[0] - kTolerance <= x && x <= range[1] + kTolerance;
}

} // namespace

// An empty list becomes the zero polynomial, so m_vCoeff has at least one entry and the degree is
// never negative. The degree is computed from m_vCoeff, which must therefore be declared before
// m_nDegree.
CSpec1dPolynomElem::CSpec1dPolynomElem(unsigned int geomElem, const std::vector<double>& coefficients)
    : CFuncBaseElem(geomElem),
      m_vCoeff(coefficients.empty() ? std::vector<double>{0.0} : coefficients),
      m_nDegree(static_cast<int>(m_vCoeff.size()) - 1) {}

CSpec1dPolynomElem& CSpec1dPolynomElem::operator=(const CFuncBaseElem& other) {
    CFuncBaseElem::operator=(other);
    // Coefficients and degree change together or not at all, since the degree is used as an index
    // into the list.
    if (other.GetType() == GetType()) {
        const auto& o = static_cast<const CSpec1dPolynomElem&>(other);
        m_vCoeff = o.m_vCoeff;
        m_nDegree = o.m_nDegree;
    }
    return *this;
}

// Horner's scheme from the highest coefficient down: {1, 2, 3} at x = 2 goes 3, 3 * 2 + 2 = 8, 8 *
// 2 + 1 = 17.
double CSpec1dPolynomElem::Polynom(double x) const {
    double r = m_vCoeff[m_nDegree];
    for (int i = m_nDegree - 1; i >= 0; --i)
        r = r * x + m_vCoeff[i];
    return r;
}

double CSpec1dPolynomElem::PolynomDerivative(double x) const {
    if (m_nDegree == 0)
        return 0.0;
    // The same scheme over i * c_i: {1, 2, 3} at x = 2 starts with 2 * 3 = 6 and ends with 6 * 2 +
    // 2 = 14.
    double r = m_nDegree * m_vCoeff[m_nDegree];
    for (int i = m_nDegree - 1; i >= 1; --i)
        r = r * x + i * m_vCoeff[i];
    return r;
}

// Whole axis.

CSpec1dIntPolynomElemXAll::CSpec1dIntPolynomElemXAll(unsigned int geomElem, const std::vector<double>& yValues)
    : CSpec1dPolynomElem(geomElem, yValues) {}

std::unique_ptr<CFuncBaseElem> CSpec1dIntPolynomElemXAll::Clone() const {
    return std::make_unique<CSpec1dIntPolynomElemXAll>(*this);
}

double CSpec1dIntPolynomElemXAll::Value(const CFunctionImp&, double x, int) const { return Polynom(x); }

double CSpec1dIntPolynomElemXAll::Derivative(const CFunctionImp&, double x, int) const {
    return PolynomDerivative(x);
}

// Identity outside.

CSpec1dIntPolynomElemXCopyExt::CSpec1dIntPolynomElemXCopyExt(unsigned int geomElem,
                                                             const std::vector<double>& xValues,
                                                             const std::vector<double>& yValues)
    : CSpec1dPolynomElem(geomElem, yValues) {
    // The first two x values are the bounds and further ones are ignored; with fewer than two, the
    // polynomial applies to the whole axis.
    if (xValues.size() >= 2)
        m_vRange = {xValues[0], xValues[1]};
    else
        m_vRange = {-kWholeAxis, kWholeAxis};
    checkBounds(m_vRange[0], m_vRange[1]);
}

std::unique_ptr<CFuncBaseElem> CSpec1dIntPolynomElemXCopyExt::Clone() const {
    return std::make_unique<CSpec1dIntPolynomElemXCopyExt>(*this);
}

CSpec1dIntPolynomElemXCopyExt& CSpec1dIntPolynomElemXCopyExt::operator=(const CFuncBaseElem& other) {
    CSpec1dPolynomElem::operator=(other);
    if (other.GetType() == GetType())
        m_vRange = static_cast<const CSpec1dIntPolynomElemXCopyExt&>(other).m_vRange;
    return *this;
}

bool CSpec1dIntPolynomElemXCopyExt::Inside(double x) const { return insideRange(m_vRange, x); }

// Nothing is blended at a bound, so the value is continuous there only if the polynomial itself
// returns x at that point. NaN takes the outside branch and comes back as NaN.
double CSpec1dIntPolynomElemXCopyExt::Value(const CFunctionImp&, double x, int) const {
    return Inside(x) ? Polynom(x) : x;
}

double CSpec1dIntPolynomElemXCopyExt::Derivative(const CFunctionImp&, double x, int) const {
    return Inside(x) ? PolynomDerivative(x) : 1.0;
}

// Real power of x, tangent outside.

CSpec1dRealPolynomElemXDerivExt::CSpec1dRealPolynomElemXDerivExt(unsigned int geomElem,
                                                                 const std::vector<double>& xValues,
                                                                 const std::vector<double>& yValues, double a,
                                                                 double b)
    : CSpec1dPolynomElem(geomElem, yValues), m_dExpA(a), m_dExpB(b) {
    if (xValues.size() == 2) {
        // NaN must be caught first, because the clamping and the swap below compare the bounds and
        // would let it pass.
        if (std::isnan(xValues[0]) || std::isnan(xValues[1]))
            MIVO_THROW(std::invalid_argument("not initialized correctly, range bound is NaN"));
        // Negative bounds are raised to 0 since real powers need a base that is not negative, and
        // the order is restored afterwards: {2, -1} becomes 2 and 0, then the range 0 to 2.
        double lo = xValues[0] < 0 ? 0.0 : xValues[0];
        double hi = xValues[1] < 0 ? 0.0 : xValues[1];
        if (lo > hi)
            std::swap(lo, hi);
        m_vRange = {lo, hi};
    } else {
        // Any count other than two gives this default range, whose lower bound stays just above
        // zero.
        m_vRange = {1e-10, 1.0};
    }
}

std::unique_ptr<CFuncBaseElem> CSpec1dRealPolynomElemXDerivExt::Clone() const {
    return std::make_unique<CSpec1dRealPolynomElemXDerivExt>(*this);
}

CSpec1dRealPolynomElemXDerivExt& CSpec1dRealPolynomElemXDerivExt::operator=(const CFuncBaseElem& other) {
    CSpec1dPolynomElem::operator=(other);
    if (other.GetType() == GetType()) {
        const auto& o = static_cast<const CSpec1dRealPolynomElemXDerivExt&>(other);
        m_vRange = o.m_vRange;
        m_dExpA = o.m_dExpA;
        m_dExpB = o.m_dExpB;
    }
    return *this;
}

bool CSpec1dRealPolynomElemXDerivExt::Inside(double x) const { return insideRange(m_vRange, x); }

double CSpec1dRealPolynomElemXDerivExt::InsideValue(double x) const {
    // With a lower bound of 0 the range tolerance lets slightly negative x in, for which pow with
    // a fractional exponent would give NaN; the constant coefficient is returned instead.
    if (!(x > 0))
        return m_vCoeff[0];
    const double t = std::pow(x, m_dExpB);
    // Computes t^a * P(t) with t = x^b. For a = 1, b = 0.5 and coefficients {1, 2}, x = 4 gives t
    // = 2 and 2 * (1 + 2 * 2) = 10.
    return std::pow(t, m_dExpA) * Polynom(t);
}

double CSpec1dRealPolynomElemXDerivExt::InsideDerivative(double x) const {
    const double b = m_dExpB;
    // The degree test keeps a constant polynomial from reading m_vCoeff[1], which it does not
    // have.
    if (!(x > 0))
        return m_nDegree == 0 ? 0.0 : b * m_vCoeff[1];
    const double t = std::pow(x, b);
    if (m_dExpA == 0) {
        // d/dx P(x^b) = x^(b-1) * sum(i * b * c_i * t^(i-1)).
        if (m_nDegree == 0)
            return 0.0;
        // The factor b is folded into each term, so the Horner loop runs in t and only the power
        // of x is left for the end. With b = 0.5 and {1, 2}, x = 4 gives r = 1 and the slope 0.5.
        double r = m_nDegree * b * m_vCoeff[m_nDegree];
        for (int i = m_nDegree - 1; i >= 1; --i)
            r = r * t + i * b * m_vCoeff[i];
        return std::pow(x, m_dExpA + b - 1) * r;
    }
    // With a != 0 the product rule of t^a * P(t), so that the inverse steps on the true slope.
    const double a = m_dExpA;
    // With a = 1, b = 0.5, {1, 2} and x = 4: the outer factor is 0.25, the bracket is 5 + 4, and
    // the slope is 2.25.
    return b * std::pow(x, b - 1) * (a * std::pow(t, a - 1) * Polynom(t) + std::pow(t, a) * PolynomDerivative(t));
}

double CSpec1dRealPolynomElemXDerivExt::Value(const CFunctionImp&, double x, int) const {
    if (Inside(x))
        return InsideValue(x);
    // Outside, the line through the nearer bound with the slope there is followed. For x^2 on 0 to
    // 1, x = 3 gives 1 + 2 * (3 - 1) = 5.
    const double e = x <= m_vRange[0] ? m_vRange[0] : m_vRange[1];
    return InsideValue(e) + InsideDerivative(e) * (x - e);
}

double CSpec1dRealPolynomElemXDerivExt::Derivative(const CFunctionImp&, double x, int) const {
    if (Inside(x))
        return InsideDerivative(x);
    // The same bound as in Value, so the slope is constant on each side and equals that of the
    // tangent.
    const double e = x <= m_vRange[0] ? m_vRange[0] : m_vRange[1];
    return InsideDerivative(e);
}

// High-precision correction: Gaussian-damped return to the identity.

CSpec1dIntPolynomElemHPCExt::CSpec1dIntPolynomElemHPCExt(unsigned int geomElem, const std::vector<double>& xValues,
                                                         const std::vector<double>& yValues)
    : CSpec1dPolynomElem(geomElem, yValues) {
    m_vRange = xValues;
    // A single x value cannot form a range and is overwritten here together with the added entry.
    if (m_vRange.size() < 2) {
        m_vRange.resize(2);
        m_vRange[0] = -kWholeAxis;
        m_vRange[1] = kWholeAxis;
    }
    if (m_vRange.size() < 3)
        m_vRange.push_back(1.0);
    // After this the layout is fixed as lower bound, upper bound, damping factor: {0, 1} becomes
    // {0, 1, 1}, and entries past the third are dropped.
    m_vRange.resize(3);
    checkBounds(m_vRange[0], m_vRange[1]);
    if (std::isnan(m_vRange[2]))
        MIVO_THROW(std::invalid_argument("not initialized correctly, damping factor is NaN"));
}

std::unique_ptr<CFuncBaseElem> CSpec1dIntPolynomElemHPCExt::Clone() const {
    return std::make_unique<CSpec1dIntPolynomElemHPCExt>(*this);
}

CSpec1dIntPolynomElemHPCExt& CSpec1dIntPolynomElemHPCExt::operator=(const CFuncBaseElem& other) {
    CSpec1dPolynomElem::operator=(other);
    if (other.GetType() == GetType())
        m_vRange = static_cast<const CSpec1dIntPolynomElemHPCExt&>(other).m_vRange;
    return *this;
}

bool CSpec1dIntPolynomElemHPCExt::Inside(double x) const { return insideRange(m_vRange, x); }

double CSpec1dIntPolynomElemHPCExt::ValueExt(double x) const { return Polynom(x); }

double CSpec1dIntPolynomElemHPCExt::DerivativeExt(double x) const { return PolynomDerivative(x); }

double CSpec1dIntPolynomElemHPCExt::Value(const CFunctionImp&, double x, int) const {
    if (Inside(x))
        return ValueExt(x);
    const double e = m_vRange[0] > x ? m_vRange[0] : m_vRange[1];
    const double v = ValueExt(e);
    const double k = m_vRange[2];
    // The offset v - e at the bound fades with the squared distance. At x = e the result is v, so
    // the value joins the polynomial without a jump, and for a positive k it approaches x far out.
    // With e = 1, v = 1.5, k = 1 and x = 2 it is 2 + 0.5 * exp(-1), about 2.184.
    return x + (v - e) * std::exp(-k * (x - e) * (x - e));
}

void CSpec1dIntPolynomElemHPCExt::Values(const CFunctionImp&, const std::vector<double>& x,
                                         std::vector<double>& y, int) const {
    y.resize(x.size());
    const double lo = m_vRange[0];
    const double hi = m_vRange[1];
    const double k = m_vRange[2];
    // Both bound values are computed once for the batch. With whole-axis bounds they can overflow,
    // but they are read only for points outside the range.
    const double vLo = ValueExt(lo);
    const double vHi = ValueExt(hi);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double xi = x[i];
        if (Inside(xi)) {
            y[i] = ValueExt(xi);
        } else {
            // The same comparison as in Value, so single and batch results pick the same bound.
            const bool below = lo > xi;
            const double e = below ? lo : hi;
            const double v = below ? vLo : vHi;
            y[i] = xi + (v - e) * std::exp(-k * (xi - e) * (xi - e));
        }
    }
}

double CSpec1dIntPolynomElemHPCExt::Derivative(const CFunctionImp&, double x, int) const {
    if (Inside(x))
        return DerivativeExt(x);
    const double e = m_vRange[0] > x ? m_vRange[0] : m_vRange[1];
    const double v = ValueExt(e);
    const double k = m_vRange[2];
    const double d = x - e;
    // The derivative of the damped formula in Value. Right at a bound it tends to 1 whatever slope
    // the polynomial has there; with e = 1, v = 1.5, k = 1 and x = 2 it is 1 - exp(-1), about
    // 0.632.
    return 1 - (v - e) * 2 * k * d * std::exp(-k * d * d);
}

}} // namespace mivo::math
