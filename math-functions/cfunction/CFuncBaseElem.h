// The function element interface: one piece of a function, living on one geometric element
// of its container and reading the container's points and coefficients by index. Holds the
// default derivative, the batch forms and the bracketed Newton inverse shared by all kinds.
#pragma once

#include <memory>
#include <vector>

namespace mivo { namespace math {

class CFunctionImp;

class CFuncBaseElem {
public:
    enum Type {
        CONST_1D = 1,
        HAAR_1D = 2,
        LINEAR_1D = 3,
        SPEC1D_LINEAR = 4,
        SPEC1D_CONST = 5,
        SPEC1D_CUBIC_SPLINE = 6,
        SPEC1D_INT_POLYNOM_X_ALL = 7,
        SPEC1D_INT_POLYNOM_X_COPY_EXT = 8,
        SPEC1D_REAL_POLYNOM_X_DERIV_EXT = 9,
        SPEC1D_INT_POLYNOM_HPC_EXT = 10,
        SPEC1D_AKIMA = 11,
        SPEC1D_AKIMA_POS_CONSTRAINED = 12
    };

    explicit CFuncBaseElem(unsigned int geomElem) : m_nGeomElem(geomElem) {}
    CFuncBaseElem(const CFuncBaseElem&) = default;
    virtual ~CFuncBaseElem() = default;

    // Copies the base part; concrete kinds copy their own data only from an element of
    // their own kind.
    virtual CFuncBaseElem& operator=(const CFuncBaseElem& other);
    virtual std::unique_ptr<CFuncBaseElem> Clone() const = 0;

    virtual void Values(const CFunctionImp& container, const std::vector<double>& x, std::vector<double>& y,
                        int mode) const;
    virtual double Value(const CFunctionImp& container, double x, int mode) const = 0;
    virtual double Derivative(const CFunctionImp& container, double x, int mode) const;

    // x with Value(x) = y in [xMin, xMax]; never raises for a failed search: ok is 0 and
    // x is the start value (no sign change) or the last iterate.
    virtual double Inverse(const CFunctionImp& container, double y, double xStart, double xMin, double xMax,
                           int& ok, double& residual, int mode) const;
    // Each result after the first starts from the previous one.
    virtual void Inverse(const CFunctionImp& container, const std::vector<double>& y, std::vector<double>& x,
                         double xStart, double xMin, double xMax, std::vector<int>& ok,
                         std::vector<double>& residual, int mode) const;

    virtual void GetXValues(const CFunctionImp& container, std::vector<double>& x) const;
    virtual int GetType() const = 0;

    bool IsInside(const CFunctionImp& container, double x) const;

    unsigned int GetGeomElem() const { return m_nGeomElem; }
    const std::vector<unsigned int>& GetCoeffIndex() const { return m_vCoeffIndex; }

protected:
    unsigned int m_nGeomElem;
    std::vector<unsigned int> m_vCoeffIndex;
};

}} // namespace mivo::math
