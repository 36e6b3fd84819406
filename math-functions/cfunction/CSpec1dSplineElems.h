// The spline elements of a spectrum element function: a cubic spline from knot values and
// second derivatives, and the Akima-type Hermite cubics from knot values and slopes (plain,
// and never below the smaller knot value of an interval). No coefficients are fitted here.
#pragma once

#include "math-functions/cfunction/CFuncBaseElem.h"
#include "math-functions/splines/CAkima.h"

#include <vector>

namespace mivo { namespace math {

class CSpec1dCubicSplineElem : public CFuncBaseElem {
public:
    // yValues: n knot values, then n second derivatives; at least two ascending knots.
    CSpec1dCubicSplineElem(unsigned int geomElem, const std::vector<double>& xValues,
                           const std::vector<double>& yValues);
    CSpec1dCubicSplineElem(const CSpec1dCubicSplineElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    CSpec1dCubicSplineElem& operator=(const CFuncBaseElem& other) override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    void Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                int mode) const override;
    void GetXValues(const CFunctionImp& container, std::vector<double>& x) const override;
    int GetType() const override { return SPEC1D_CUBIC_SPLINE; }

private:
    double ValueIn(double x, std::size_t lo) const;
    std::vector<double> m_vX;
    std::vector<double> m_vY;
    std::vector<double> m_vY2;
};

class CSpec1dAkimaElem : public CFuncBaseElem {
public:
    // yValues: n knot values, n slopes and optionally the floor of every value.
    CSpec1dAkimaElem(unsigned int geomElem, const std::vector<double>& xValues, const std::vector<double>& yValues);
    CSpec1dAkimaElem(const CSpec1dAkimaElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    CSpec1dAkimaElem& operator=(const CFuncBaseElem& other) override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    void Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                int mode) const override;
    void GetXValues(const CFunctionImp& container, std::vector<double>& x) const override;
    int GetType() const override { return SPEC1D_AKIMA; }

    double GetMinValue() const { return m_dMinValue; }

protected:
    virtual int ConstraintFlag() const { return 0; }

private:
    double m_dMinValue;
    std::vector<double> m_vX;
    std::vector<double> m_vY;
    std::vector<double> m_vDy;
    CAkima m_akima;
};

class CSpec1dAkimaPosConstrainedElem : public CSpec1dAkimaElem {
public:
    using CSpec1dAkimaElem::operator=;
    using CSpec1dAkimaElem::CSpec1dAkimaElem;
    CSpec1dAkimaPosConstrainedElem(const CSpec1dAkimaPosConstrainedElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    int GetType() const override { return SPEC1D_AKIMA_POS_CONSTRAINED; }

protected:
    int ConstraintFlag() const override { return 1; }
};

}} // namespace mivo::math
