// Interval search and results of the piecewise constant and linear elements. The search
// finds the one interval that holds x whatever the start, so results never depend on what
// a thread evaluated before, and the batch form gives the point results in any order.
#include "math-functions/cfunction/CSpec1dPiecewiseElems.h"

#include "diagnostics/ThrowHelpers.h"
#include "math-functions/splines/KnotIntervals.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mivo { namespace math {

namespace {

// Looks up the knot interval that holds x and lets the constant or linear kind compute the value
// there. Single-point calls start at the calling thread's stored interval through Locate, while
// batch calls carry their own start index through LocateFrom and leave the thread's hint alone.
// ResultAt then turns the place into a value, so both paths share the handling of the outer knots
// and NaN. The constructor's table check is what permits the later unchecked indexing.
struct IntervalHintTag {};

void checkKnotTable(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.empty())
        MIVO_THROW(std::invalid_argument("not initialized correctly, no knots"));
    // A longer y list is accepted; the surplus values are stored but not used by the results.
    if (y.size() < x.size())
        MIVO_THROW(std::invalid_argument("not initialized correctly, yValues.size() < xValues.size()"));
    requireAscendingKnots(x);
}

} // namespace

CSpec1dPiecewiseElem::CSpec1dPiecewiseElem(unsigned int geomElem, const std::vector<double>& xValues,
                                           const std::vector<double>& yValues)
    : CFuncBaseElem(geomElem) {
    checkKnotTable(xValues, yValues);
    m_vX = xValues;
    m_vY = yValues;
}

CSpec1dPiecewiseElem& CSpec1dPiecewiseElem::operator=(const CFuncBaseElem& other) {
    CFuncBaseElem::operator=(other);
    if (other.GetType() == GetType()) {
        const auto& o = static_cast<const CSpec1dPiecewiseElem&>(other);
        m_vX = o.m_vX;
        m_vY = o.m_vY;
        // The stored intervals belonged to the old knots, so the id is renewed together with the
        // table.
        m_tssInterval = PerThreadStateId();
    }
    return *this;
}

void CSpec1dPiecewiseElem::GetXValues(const CFunctionImp&, std::vector<double>& x) const { x = m_vX; }

CSpec1dPiecewiseElem::Place CSpec1dPiecewiseElem::LocateFrom(double x, unsigned int& i) const {
    const std::size_t n = m_vX.size();
    if (n >= 2) {
        // The start interval and its right neighbour cover walks along x.
        for (unsigned int k = i; k < n - 1 && k <= i + 1; ++k) {
            if (m_vX[k] <= x && x < m_vX[k + 1]) {
                i = k;
                return Place::Interval;
            }
        }
    }
    // The last knot itself counts as Right, since the intervals are open at their upper end. With
    // a single knot, each x other than NaN ends as Right or Left.
    if (x >= m_vX[n - 1])
        return Place::Right;
    if (x < m_vX[0])
        return Place::Left;
    // NaN fails the comparisons above and must stop here: upper_bound would return the end, and i
    // would become n - 1, which has no right neighbour.
    if (std::isnan(x))
        return Place::None;
    // m_vX[0] <= x < m_vX[n-1]: exactly one interval holds x.
    const auto above = std::upper_bound(m_vX.begin(), m_vX.end(), x);
    // With knots 0, 1, 2, 5 and x = 3, upper_bound points at 5 (index 3), so i = 2.
    i = static_cast<unsigned int>((above - m_vX.begin()) - 1);
    return Place::Interval;
}

CSpec1dPiecewiseElem::Place CSpec1dPiecewiseElem::Locate(double x, unsigned int& i) const {
    bool fresh = false;
    unsigned int& hint = perThreadSlot<IntervalHintTag, unsigned int>(m_tssInterval, fresh);
    if (fresh)
        hint = 0;
    i = hint;
    const Place place = LocateFrom(x, i);
    // An x outside the knots or NaN leaves the hint where it was, ready for the next x inside.
    if (place == Place::Interval)
        hint = i;
    return place;
}

template <class Inside>
double CSpec1dPiecewiseElem::ResultAt(Place place, unsigned int i, double x, Inside inside) const {
    switch (place) {
    case Place::Interval:
        return inside(i, x);
    case Place::Right:
        // The index comes from the knots, not from m_vY, which may be longer.
        return m_vY[m_vX.size() - 1];
    case Place::Left:
        return m_vY[0];
    case Place::None:
        break;
    }
    return 0.0;
}

template <class Inside>
double CSpec1dPiecewiseElem::ValueWith(double x, Inside inside) const {
    unsigned int i = 0;
    const Place place = Locate(x, i);
    return ResultAt(place, i, x, inside);
}

template <class Inside>
void CSpec1dPiecewiseElem::ValuesWith(const std::vector<double>& x, std::vector<double>& y, Inside inside) const {
    y.resize(x.size());
    // The start index is local and moves with the batch, so ascending x values are mostly found in
    // the first comparisons.
    unsigned int j = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const Place place = LocateFrom(x[k], j);
        y[k] = ResultAt(place, j, x[k], inside);
    }
}

std::unique_ptr<CFuncBaseElem> CSpec1dConstElem::Clone() const { return std::make_unique<CSpec1dConstElem>(*this); }

// A step takes the value of its left knot: knots 0, 1, 2 with values 5, 6, 7 give 6 at x = 1.5 and
// 7 from x = 2 on.
double CSpec1dConstElem::Value(const CFunctionImp&, double x, int) const {
    return ValueWith(x, [this](unsigned int i, double) { return m_vY[i]; });
}

void CSpec1dConstElem::Values(const CFunctionImp&, const std::vector<double>& x, std::vector<double>& y,
                              int) const {
    ValuesWith(x, y, [this](unsigned int i, double) { return m_vY[i]; });
}

double CSpec1dConstElem::Derivative(const CFunctionImp&, double, int) const { return 0.0; }

std::unique_ptr<CFuncBaseElem> CSpec1dLinearElem::Clone() const {
    return std::make_unique<CSpec1dLinearElem>(*this);
}

double CSpec1dLinearElem::Interpolate(unsigned int i, double x) const {
    // The search guarantees m_vX[i] <= x < m_vX[i + 1], so the divisor is above zero. From (2, 10)
    // to (4, 20), x = 2.5 gives t = 0.25 and the value 12.5.
    const double t = (x - m_vX[i]) / (m_vX[i + 1] - m_vX[i]);
    return (1 - t) * m_vY[i] + t * m_vY[i + 1];
}

double CSpec1dLinearElem::Value(const CFunctionImp&, double x, int) const {
    return ValueWith(x, [this](unsigned int i, double at) { return Interpolate(i, at); });
}

void CSpec1dLinearElem::Values(const CFunctionImp&, const std::vector<double>& x, std::vector<double>& y,
                               int) const {
    ValuesWith(x, y, [this](unsigned int i, double at) { return Interpolate(i, at); });
}

// At an inner knot this is the slope of the interval to its right; from the last knot on it is 0,
// matching the constant continuation.
double CSpec1dLinearElem::Derivative(const CFunctionImp&, double x, int) const {
    unsigned int i = 0;
    if (Locate(x, i) != Place::Interval)
        return 0.0;
    return (m_vY[i + 1] - m_vY[i]) / (m_vX[i + 1] - m_vX[i]);
}

}} // namespace mivo::math
