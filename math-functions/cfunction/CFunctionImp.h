// The implementation behind a function object: a container of points, geometric elements,
// function elements and coefficients. Evaluation, derivative, inverse and their batch forms
// are virtual; the defaults here serve the fixed-element functions.
#pragma once

#include "math-functions/cfunction/CFuncBaseElem.h"
#include "math-functions/cfunction/CGeometry.h"

#include <memory>
#include <vector>

namespace mivo { namespace math {

class CFunctionImp {
public:
    enum ImpType { SPEC1D_ELEMENT_FUNCTION = 1, FIXED_ELEMENT_FUNCTION = 2 };

    CFunctionImp() = default;
    CFunctionImp(const CFunctionImp&) = delete;
    CFunctionImp& operator=(const CFunctionImp&) = delete;
    virtual ~CFunctionImp();

    // A deep copy with its own, empty per-thread hints.
    virtual std::unique_ptr<CFunctionImp> Clone() const = 0;
    // Keeps the parameters, then builds from x and y.
    virtual void Init(const std::vector<double>& xValues, const std::vector<double>& yValues,
                      const std::vector<int>& params, int& status);
    virtual void Init(const std::vector<double>& xValues, const std::vector<double>& yValues, int& status) = 0;

    virtual double operator()(double x, int mode) const = 0;
    // Writes y[i] for i below the smaller size; y is not resized.
    virtual void operator()(const std::vector<double>& x, std::vector<double>& y) const;
    virtual double Derivative(double x, int mode) const;
    // Newton iteration with bisection fallback and relative tolerance |y| * 1e-10.
    virtual double Inverse(double y, double xStart, double xMin, double xMax, int& ok, double& residual) const;
    // Computes min(y.size(), x.size()) results; x is not resized.
    virtual void Inverse(const std::vector<double>& y, std::vector<double>& x, double xStart, double xMin,
                         double xMax, std::vector<int>& ok, std::vector<double>& residual) const;
    virtual void GetXValues(std::vector<double>& x) const;
    virtual int GetType() const = 0;

    // Read access for the elements; indices are valid by the construction invariant.
    const CGeomBasePoint& GetPoint(unsigned int i) const { return *m_vPoints[i]; }
    const CGeomBaseElem& GetGeomElem(unsigned int i) const { return *m_vGeomElems[i]; }
    const CFuncBaseElem& GetFuncElem(unsigned int i) const { return *m_vFuncElems[i]; }
    double GetCoefficient(unsigned int i) const { return m_vCoefficients[i]; }
    std::size_t GetPointCount() const { return m_vPoints.size(); }
    std::size_t GetGeomElemCount() const { return m_vGeomElems.size(); }
    std::size_t GetFuncElemCount() const { return m_vFuncElems.size(); }
    const std::vector<double>& GetCoefficients() const { return m_vCoefficients; }
    const std::vector<int>& GetParams() const { return m_vParams; }
    int GetLevels() const { return m_nLevels; }

    // Whether geometric element i exists and contains x.
    bool IsInElement(std::size_t i, double x) const {
        return i < m_vGeomElems.size() && m_vGeomElems[i]->Contains(*this, x);
    }

protected:
    // The deep copy of everything but the per-thread hints, for Clone.
    void CopyContentsFrom(const CFunctionImp& other);

    int m_nLevels = 0;
    std::vector<int> m_vParams;
    std::vector<std::unique_ptr<CGeomBasePoint>> m_vPoints;
    std::vector<std::unique_ptr<CGeomBaseElem>> m_vGeomElems;
    std::vector<std::unique_ptr<CFuncBaseElem>> m_vFuncElems;
    std::vector<double> m_vCoefficients;
};

}} // namespace mivo::math
