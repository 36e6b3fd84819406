// Values of the bar elements; the Haar wavelet is positive up to its middle point and
// negative beyond, scaled so that its square sums to one over its index span.
#include "math-functions/cfunction/CFixed1dElems.h"

#include "math-functions/cfunction/CFunctionImp.h"

#include <cmath>

namespace mivo { namespace math {

// Evaluates the three kinds of bar element. An element stores just the indices of its bar and its
// coefficients and looks both up in the container passed to the call, so it has a meaning only
// together with a container that holds those entries. The constant and the Haar wavelet share one
// scale, the inverse root of the index span, between Value and the basis values, so coefficients
// summed from basis values need no further scaling. No element checks x against its bar; the
// caller picks the element.
CConst1dElem::CConst1dElem(unsigned int geomElem, unsigned int coeff) : CFuncBaseElem(geomElem) {
    m_vCoeffIndex = {coeff};
}

std::unique_ptr<CFuncBaseElem> CConst1dElem::Clone() const { return std::make_unique<CConst1dElem>(*this); }

double CConst1dElem::Value(const CFunctionImp& container, double, int) const {
    const double span = container.GetGeomElem(m_nGeomElem).IndexSpan();
    return container.GetCoefficient(m_vCoeffIndex[0]) / std::sqrt(span);
}

// Reads no coefficient, so it can be called while the coefficient is still being summed; the bar
// must already be in the container.
std::vector<double> CConst1dElem::GetBasisValues(const CFunctionImp& container) const {
    return {1.0 / std::sqrt(container.GetGeomElem(m_nGeomElem).IndexSpan())};
}

CHaar1dElem::CHaar1dElem(unsigned int geomElem, unsigned int coeff) : CFuncBaseElem(geomElem) {
    m_vCoeffIndex = {coeff};
}

std::unique_ptr<CFuncBaseElem> CHaar1dElem::Clone() const { return std::make_unique<CHaar1dElem>(*this); }

// +1 up to the middle point, -1 beyond it.
double CHaar1dElem::Side(const CFunctionImp& container, double x) const {
    const CGeomBaseElem& bar = container.GetGeomElem(m_nGeomElem);
    // Index 0 means that the bar has no middle point, which works because a point between two
    // others never has index 0; the mean of the end points is used then.
    const unsigned int middle = bar.GetVertex(2);
    const double mid = middle != 0
                           ? container.GetPoint(middle).GetX()
                           : 0.5 * (container.GetPoint(bar.GetVertex(0)).GetX() +
                                    container.GetPoint(bar.GetVertex(1)).GetX());
    return x <= mid ? 1.0 : -1.0;
}

double CHaar1dElem::Value(const CFunctionImp& container, double x, int mode) const {
    const double c = container.GetCoefficient(m_vCoeffIndex[0]);
    // Mode 2 yields the bare coefficient, without sign or scale, matching the basis value 1.0
    // below.
    if (mode == 2)
        return c;
    const double s = container.GetGeomElem(m_nGeomElem).IndexSpan();
    // A coefficient of 6 on a span of 4 gives 3 up to the middle and -3 beyond.
    return Side(container, x) > 0 ? c / std::sqrt(s) : -c / std::sqrt(s);
}

std::vector<double> CHaar1dElem::GetBasisValues(const CFunctionImp& container, double x, int mode) const {
    if (mode == 2)
        return {1.0};
    const double s = container.GetGeomElem(m_nGeomElem).IndexSpan();
    return {Side(container, x) > 0 ? 1.0 / std::sqrt(s) : -1.0 / std::sqrt(s)};
}

CLinear1dElem::CLinear1dElem(unsigned int geomElem, unsigned int coeff0, unsigned int coeff1)
    : CFuncBaseElem(geomElem) {
    m_vCoeffIndex = {coeff0, coeff1};
}

std::unique_ptr<CFuncBaseElem> CLinear1dElem::Clone() const { return std::make_unique<CLinear1dElem>(*this); }

double CLinear1dElem::Value(const CFunctionImp& container, double x, int) const {
    const CGeomBaseElem& bar = container.GetGeomElem(m_nGeomElem);
    const double x0 = container.GetPoint(bar.GetVertex(0)).GetX();
    // The weight is not clamped, so an x slightly outside the bar extrapolates. With x from 2 to 4
    // and coefficients 10 and 20, x = 2.5 gives t = 0.25 and the value 12.5.
    const double t = (x - x0) / bar.Length(container);
    return (1 - t) * container.GetCoefficient(m_vCoeffIndex[0]) + t * container.GetCoefficient(m_vCoeffIndex[1]);
}

}} // namespace mivo::math
