// The interpolating elements of a spectrum element function over a knot table: stepwise
// constant and linear between knots, constant beyond the outer knots. Each evaluating
// thread keeps the last interval it found, so walks along x cost one comparison pair.
#pragma once

#include "math-functions/cfunction/CFuncBaseElem.h"
#include "math-functions/cfunction/PerThreadState.h"

#include <vector>

namespace mivo { namespace math {

// Shared search and data of both piecewise kinds.
class CSpec1dPiecewiseElem : public CFuncBaseElem {
public:
    // Knots must be ascending (not NaN), one at least, and yValues at least as long.
    CSpec1dPiecewiseElem(unsigned int geomElem, const std::vector<double>& xValues,
                         const std::vector<double>& yValues);
    CSpec1dPiecewiseElem(const CSpec1dPiecewiseElem&) = default;

    CSpec1dPiecewiseElem& operator=(const CFuncBaseElem& other) override;
    void GetXValues(const CFunctionImp& container, std::vector<double>& x) const override;

protected:
    // Where x falls: in interval i (m_vX[i] <= x < m_vX[i+1]), beyond either end, or nowhere (NaN).
    enum class Place { Interval, Right, Left, None };
    // The point search, starting at the calling thread's last interval.
    Place Locate(double x, unsigned int& i) const;
    // The same search from a caller-held start, for the batch forms.
    Place LocateFrom(double x, unsigned int& i) const;
    // Point and batch evaluation for both kinds: inside(i, x) is the kind's value in interval i;
    // beyond the outer knots the value is that of the nearer knot, and 0 for NaN.
    template <class Inside>
    double ValueWith(double x, Inside inside) const;
    template <class Inside>
    void ValuesWith(const std::vector<double>& x, std::vector<double>& y, Inside inside) const;

    std::vector<double> m_vX;
    std::vector<double> m_vY;

private:
    template <class Inside>
    double ResultAt(Place place, unsigned int i, double x, Inside inside) const;

    PerThreadStateId m_tssInterval;
};

class CSpec1dConstElem : public CSpec1dPiecewiseElem {
public:
    using CSpec1dPiecewiseElem::operator=;
    using CSpec1dPiecewiseElem::CSpec1dPiecewiseElem;
    CSpec1dConstElem(const CSpec1dConstElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    void Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                int mode) const override;
    double Derivative(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return SPEC1D_CONST; }
};

class CSpec1dLinearElem : public CSpec1dPiecewiseElem {
public:
    using CSpec1dPiecewiseElem::operator=;
    using CSpec1dPiecewiseElem::CSpec1dPiecewiseElem;
    CSpec1dLinearElem(const CSpec1dLinearElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    void Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                int mode) const override;
    double Derivative(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return SPEC1D_LINEAR; }

private:
    double Interpolate(unsigned int i, double x) const;
};

}} // namespace mivo::math
