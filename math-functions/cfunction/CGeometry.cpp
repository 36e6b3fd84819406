// Containment and length of the geometric elements; the bar tolerance lets a value just
// beyond the last point of an ascending bar still find its element.
#include "math-functions/cfunction/CGeometry.h"

#include "math-functions/cfunction/CFunctionImp.h"

#include <cmath>

namespace mivo { namespace math {

// Answers whether an x lies on an element and how long the element is, looking up the end
// coordinates in the container by point index at each call. Elements therefore hold no
// coordinates, and a cloned element works with the cloned container as long as the point order is
// kept. Assignment goes through base references and takes over vertices only between elements of
// equal type.
CGeomBasePoint& CGeomBasePoint::operator=(const CGeomBasePoint& other) {
    m_nDim = other.m_nDim;
    return *this;
}

CGeomPoint1d& CGeomPoint1d::operator=(const CGeomBasePoint& other) {
    CGeomBasePoint::operator=(other);
    // The coordinate is read through the virtual GetX, so no cast to the concrete point type is
    // needed.
    m_dX = other.GetX();
    return *this;
}

std::unique_ptr<CGeomBasePoint> CGeomPoint1d::Clone() const { return std::make_unique<CGeomPoint1d>(*this); }

CGeomBaseElem& CGeomBaseElem::operator=(const CGeomBaseElem&) { return *this; }

CBar1dElem::CBar1dElem(unsigned int start, unsigned int end) : m_vVertex{start, end} {}

CBar1dElem::CBar1dElem(unsigned int start, unsigned int end, unsigned int middle)
    : m_vVertex{start, end, middle} {}

std::unique_ptr<CGeomBaseElem> CBar1dElem::Clone() const { return std::make_unique<CBar1dElem>(*this); }

bool CBar1dElem::Contains(const CFunctionImp& container, double x) const {
    const double a = container.GetPoint(m_vVertex[0]).GetX();
    const double b = container.GetPoint(m_vVertex[1]).GetX();
    // For a bar from 1 to 2, x = 2.000000005 is still inside; a descending bar from 2 to 1 is
    // matched by the second test, without tolerance.
    return (a - 1e-8 <= x && x <= b + 1e-8) || (b <= x && x <= a);
}

double CBar1dElem::Length(const CFunctionImp& container) const {
    return std::fabs(container.GetPoint(m_vVertex[1]).GetX() - container.GetPoint(m_vVertex[0]).GetX());
}

// The subtraction is unsigned, so the end index must not be below the start index; points 3 and 7
// give 4.0.
double CBar1dElem::IndexSpan() const { return static_cast<double>(m_vVertex[1] - m_vVertex[0]); }

// A middle point is reached with i = 2; an index past the stored vertices gives point 0.
unsigned int CBar1dElem::GetVertex(unsigned int i) const { return i < m_vVertex.size() ? m_vVertex[i] : 0; }

CBar1dElem& CBar1dElem::operator=(const CGeomBaseElem& other) {
    // The type test has to come before the static_cast, which checks nothing itself.
    if (other.GetType() == GetType())
        m_vVertex = static_cast<const CBar1dElem&>(other).m_vVertex;
    return *this;
}

std::unique_ptr<CGeomBaseElem> CSpec1dElem::Clone() const { return std::make_unique<CSpec1dElem>(); }

// Needs points 0 and 1 in the container; either order of the two is accepted, and NaN is in
// neither range.
bool CSpec1dElem::Contains(const CFunctionImp& container, double x) const {
    const double a = container.GetPoint(0).GetX();
    const double b = container.GetPoint(1).GetX();
    return (a <= x && x <= b) || (b <= x && x <= a);
}

double CSpec1dElem::Length(const CFunctionImp& container) const {
    return std::fabs(container.GetPoint(1).GetX() - container.GetPoint(0).GetX());
}

CSpec1dElem& CSpec1dElem::operator=(const CGeomBaseElem&) { return *this; }

}} // namespace mivo::math
