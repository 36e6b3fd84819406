// The element function container of the interpolations, splines and polynomials: one span
// over the whole x range and one function element of the chosen kind that does all the work.
#pragma once

#include "math-functions/cfunction/CFunctionImp.h"

namespace mivo { namespace math {

class CSpec1dElementFunction : public CFunctionImp {
public:
    explicit CSpec1dElementFunction(unsigned int kind) : m_nKind(kind) {}

    std::unique_ptr<CFunctionImp> Clone() const override;
    using CFunctionImp::Init;
    void Init(const std::vector<double>& xValues, const std::vector<double>& yValues, int& status) override;

    double operator()(double x, int mode) const override;
    void operator()(const std::vector<double>& x, std::vector<double>& y) const override;
    double Derivative(double x, int mode) const override;
    double Inverse(double y, double xStart, double xMin, double xMax, int& ok, double& residual) const override;
    void Inverse(const std::vector<double>& y, std::vector<double>& x, double xStart, double xMin, double xMax,
                 std::vector<int>& ok, std::vector<double>& residual) const override;
    void GetXValues(std::vector<double>& x) const override;
    int GetType() const override { return SPEC1D_ELEMENT_FUNCTION; }

    unsigned int GetKind() const { return m_nKind; }

private:
    void InitSpec1dElem(const std::vector<double>& xValues, const std::vector<double>& yValues);
    const CFuncBaseElem& Element() const;

    unsigned int m_nKind;
};

}} // namespace mivo::math
