// The polynomial elements of a spectrum element function: the coefficients are the y
// values, constant term first. They differ in where the polynomial applies and what the
// function does outside: nothing (whole axis), the identity, the tangent at the nearer
// bound (the TOF/TOF kind in a real power of x), a Gaussian-damped return to the identity
// (the high-precision correction).
#pragma once

#include "math-functions/cfunction/CFuncBaseElem.h"

#include <vector>

namespace mivo { namespace math {

// Shared coefficients and Horner evaluation.
class CSpec1dPolynomElem : public CFuncBaseElem {
public:
    // An empty coefficient list counts as the constant 0.
    CSpec1dPolynomElem(unsigned int geomElem, const std::vector<double>& coefficients);
    CSpec1dPolynomElem(const CSpec1dPolynomElem&) = default;
    CSpec1dPolynomElem& operator=(const CFuncBaseElem& other) override;

protected:
    double Polynom(double x) const;
    double PolynomDerivative(double x) const;

    std::vector<double> m_vCoeff;
    int m_nDegree;
};

class CSpec1dIntPolynomElemXAll : public CSpec1dPolynomElem {
public:
    using CSpec1dPolynomElem::operator=;
    CSpec1dIntPolynomElemXAll(unsigned int geomElem, const std::vector<double>& yValues);
    CSpec1dIntPolynomElemXAll(const CSpec1dIntPolynomElemXAll&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    double Derivative(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return SPEC1D_INT_POLYNOM_X_ALL; }
};

class CSpec1dIntPolynomElemXCopyExt : public CSpec1dPolynomElem {
public:
    // Range from the first two x values (ascending, not NaN); with fewer, the whole axis.
    CSpec1dIntPolynomElemXCopyExt(unsigned int geomElem, const std::vector<double>& xValues,
                                  const std::vector<double>& yValues);
    CSpec1dIntPolynomElemXCopyExt(const CSpec1dIntPolynomElemXCopyExt&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    CSpec1dIntPolynomElemXCopyExt& operator=(const CFuncBaseElem& other) override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    double Derivative(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return SPEC1D_INT_POLYNOM_X_COPY_EXT; }

private:
    bool Inside(double x) const;
    std::vector<double> m_vRange;
};

class CSpec1dRealPolynomElemXDerivExt : public CSpec1dPolynomElem {
public:
    // Value t^a * P(t) with t = x^b inside the range; range from exactly two x values
    // (negative bounds raised to 0, then ordered), otherwise [1e-10, 1].
    CSpec1dRealPolynomElemXDerivExt(unsigned int geomElem, const std::vector<double>& xValues,
                                    const std::vector<double>& yValues, double a, double b);
    CSpec1dRealPolynomElemXDerivExt(const CSpec1dRealPolynomElemXDerivExt&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    CSpec1dRealPolynomElemXDerivExt& operator=(const CFuncBaseElem& other) override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    double Derivative(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return SPEC1D_REAL_POLYNOM_X_DERIV_EXT; }

    double GetExpA() const { return m_dExpA; }
    double GetExpB() const { return m_dExpB; }
    const std::vector<double>& GetRange() const { return m_vRange; }

private:
    bool Inside(double x) const;
    double InsideValue(double x) const;
    double InsideDerivative(double x) const;
    std::vector<double> m_vRange;
    double m_dExpA;
    double m_dExpB;
};

class CSpec1dIntPolynomElemHPCExt : public CSpec1dPolynomElem {
public:
    // Range [lo, hi, k] from the x values: lo and hi from the first two (whole axis with
    // fewer), k from the third (1.0 without); lo <= hi, none NaN.
    CSpec1dIntPolynomElemHPCExt(unsigned int geomElem, const std::vector<double>& xValues,
                                const std::vector<double>& yValues);
    CSpec1dIntPolynomElemHPCExt(const CSpec1dIntPolynomElemHPCExt&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    CSpec1dIntPolynomElemHPCExt& operator=(const CFuncBaseElem& other) override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    void Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                int mode) const override;
    double Derivative(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return SPEC1D_INT_POLYNOM_HPC_EXT; }

    virtual double ValueExt(double x) const;
    virtual double DerivativeExt(double x) const;

    const std::vector<double>& GetRange() const { return m_vRange; }

private:
    bool Inside(double x) const;
    std::vector<double> m_vRange;
};

}} // namespace mivo::math
