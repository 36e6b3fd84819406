// Building and delegation of the spectrum element function: the element kind picks the
// element class, the integer parameters give the exponents of the real-power polynomial.
#include "math-functions/cfunction/CSpec1dElementFunction.h"

#include "diagnostics/ThrowHelpers.h"
#include "math-functions/cfunction/CSpec1dPiecewiseElems.h"
#include "math-functions/cfunction/CSpec1dPolynomElems.h"
#include "math-functions/cfunction/CSpec1dSplineElems.h"

#include <stdexcept>

namespace mivo { namespace math {

// Builds a container with two points, one span and a single function element, then passes
// evaluation, derivative and inverse on to that element. Init must succeed before any of these
// calls, since Element throws while the element list is empty. The kind is fixed at construction
// and decides which element class Init creates and how it reads the x and y values. A second Init
// replaces the earlier contents.
std::unique_ptr<CFunctionImp> CSpec1dElementFunction::Clone() const {
    auto copy = std::make_unique<CSpec1dElementFunction>(m_nKind);
    // The base copy does not cover m_nKind, which is why the kind goes through the constructor.
    copy->CopyContentsFrom(*this);
    return copy;
}

// Failures are reported by exceptions; status is left as the caller set it.
void CSpec1dElementFunction::Init(const std::vector<double>& xValues, const std::vector<double>& yValues, int&) {
    InitSpec1dElem(xValues, yValues);
}

void CSpec1dElementFunction::InitSpec1dElem(const std::vector<double>& xValues, const std::vector<double>& yValues) {
    // The check comes before the clearing, so an empty x list leaves the earlier contents in
    // place, and front() and back() below have an entry to read.
    if (xValues.empty())
        MIVO_THROW(std::invalid_argument("not initialized correctly, MakeEmptyContainer"));
    m_vPoints.clear();
    m_vGeomElems.clear();
    // The old element goes before the new one is built. If its constructor throws, the list stays
    // empty and later evaluation throws in Element instead of using old data.
    m_vFuncElems.clear();
    m_nLevels = 1;
    m_vPoints.push_back(std::make_unique<CGeomPoint1d>(xValues.front()));
    m_vPoints.push_back(std::make_unique<CGeomPoint1d>(xValues.back()));
    m_vGeomElems.push_back(std::make_unique<CSpec1dElem>());
    // The lists were just cleared, so this index is 0.
    const unsigned int geom = static_cast<unsigned int>(m_vGeomElems.size() - 1);

    std::unique_ptr<CFuncBaseElem> elem;
    switch (m_nKind) {
    case CFuncBaseElem::SPEC1D_CONST:
        elem = std::make_unique<CSpec1dConstElem>(geom, xValues, yValues);
        break;
    case CFuncBaseElem::SPEC1D_CUBIC_SPLINE:
        elem = std::make_unique<CSpec1dCubicSplineElem>(geom, xValues, yValues);
        break;
    case CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL:
        // No x values are passed on: yValues are the coefficients and the polynomial holds on the
        // whole axis.
        elem = std::make_unique<CSpec1dIntPolynomElemXAll>(geom, yValues);
        break;
    case CFuncBaseElem::SPEC1D_INT_POLYNOM_X_COPY_EXT:
        elem = std::make_unique<CSpec1dIntPolynomElemXCopyExt>(geom, xValues, yValues);
        break;
    case CFuncBaseElem::SPEC1D_REAL_POLYNOM_X_DERIV_EXT: {
        double a = 0.0;
        double b = 1.0;
        // At least four parameters are needed, read as two fractions: {1, 2, 1, 3} gives a = 0.5
        // and b = 1/3. A denominator below 1 falls back to a = 0 or b = 1, which leaves the plain
        // polynomial in x. The casts come before the division, as integer division would cut 1/2
        // to 0.
        if (m_vParams.size() > 3) {
            a = m_vParams[1] >= 1 ? static_cast<double>(m_vParams[0]) / static_cast<double>(m_vParams[1]) : 0.0;
            b = m_vParams[3] >= 1 ? static_cast<double>(m_vParams[2]) / static_cast<double>(m_vParams[3]) : 1.0;
        }
        elem = std::make_unique<CSpec1dRealPolynomElemXDerivExt>(geom, xValues, yValues, a, b);
        break;
    }
    case CFuncBaseElem::SPEC1D_INT_POLYNOM_HPC_EXT:
        elem = std::make_unique<CSpec1dIntPolynomElemHPCExt>(geom, xValues, yValues);
        break;
    case CFuncBaseElem::SPEC1D_AKIMA:
        elem = std::make_unique<CSpec1dAkimaElem>(geom, xValues, yValues);
        break;
    case CFuncBaseElem::SPEC1D_AKIMA_POS_CONSTRAINED:
        elem = std::make_unique<CSpec1dAkimaPosConstrainedElem>(geom, xValues, yValues);
        break;
    // The linear kind has no case of its own and arrives here, as does a kind without a case
    // above.
    default:
        elem = std::make_unique<CSpec1dLinearElem>(geom, xValues, yValues);
        break;
    }
    m_vFuncElems.push_back(std::move(elem));
    m_vCoefficients = yValues;
}

const CFuncBaseElem& CSpec1dElementFunction::Element() const {
    if (m_vFuncElems.empty())
        MIVO_THROW(std::invalid_argument("not initialized correctly, m_vFuncElems empty"));
    return *m_vFuncElems.front();
}

double CSpec1dElementFunction::operator()(double x, int mode) const { return Element().Value(*this, x, mode); }

// Sizing y is left to the element, unlike the base default, which stops at the smaller size; the
// piecewise elements resize y to x.size().
void CSpec1dElementFunction::operator()(const std::vector<double>& x, std::vector<double>& y) const {
    Element().Values(*this, x, y, 1);
}

double CSpec1dElementFunction::Derivative(double x, int mode) const {
    return Element().Derivative(*this, x, mode);
}

double CSpec1dElementFunction::Inverse(double y, double xStart, double xMin, double xMax, int& ok,
                                       double& residual) const {
    return Element().Inverse(*this, y, xStart, xMin, xMax, ok, residual, 1);
}

void CSpec1dElementFunction::Inverse(const std::vector<double>& y, std::vector<double>& x, double xStart,
                                     double xMin, double xMax, std::vector<int>& ok,
                                     std::vector<double>& residual) const {
    Element().Inverse(*this, y, x, xStart, xMin, xMax, ok, residual, 1);
}

void CSpec1dElementFunction::GetXValues(std::vector<double>& x) const { Element().GetXValues(*this, x); }

}} // namespace mivo::math
