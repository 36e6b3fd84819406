// The bar elements of the fixed-element functions: a constant, a Haar wavelet and a
// linear piece, each on one bar of its container and reading its coefficients by index.
#pragma once

#include "math-functions/cfunction/CFuncBaseElem.h"

#include <vector>

namespace mivo { namespace math {

class CConst1dElem : public CFuncBaseElem {
public:
    using CFuncBaseElem::operator=;
    CConst1dElem(unsigned int geomElem, unsigned int coeff);
    CConst1dElem(const CConst1dElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return CONST_1D; }
    // {1 / sqrt(index span)}: the element's value for a unit coefficient.
    std::vector<double> GetBasisValues(const CFunctionImp& container) const;
};

class CHaar1dElem : public CFuncBaseElem {
public:
    using CFuncBaseElem::operator=;
    CHaar1dElem(unsigned int geomElem, unsigned int coeff);
    CHaar1dElem(const CHaar1dElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return HAAR_1D; }
    std::vector<double> GetBasisValues(const CFunctionImp& container, double x, int mode) const;

private:
    double Side(const CFunctionImp& container, double x) const;
};

class CLinear1dElem : public CFuncBaseElem {
public:
    using CFuncBaseElem::operator=;
    CLinear1dElem(unsigned int geomElem, unsigned int coeff0, unsigned int coeff1);
    CLinear1dElem(const CLinear1dElem&) = default;
    std::unique_ptr<CFuncBaseElem> Clone() const override;
    double Value(const CFunctionImp& container, double x, int mode) const override;
    int GetType() const override { return LINEAR_1D; }
};

}} // namespace mivo::math
