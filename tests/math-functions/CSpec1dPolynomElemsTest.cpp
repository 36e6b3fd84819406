// Tests of the polynomial elements: the whole-axis, identity-outside, real-power with
// tangent continuation and high-precision Gaussian-damped kinds, their ranges, and the
// rejection of NaN and descending bounds.
#include "math-functions/cfunction/CSpec1dPolynomElems.h"

#include "math-functions/cfunction/CSpec1dElementFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mivo { namespace math { namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Accepts integer parameters, which the real-power kind reads as exponents. An error raised by
// Init passes through to the caller, and the rejection checks rely on that.
std::unique_ptr<CSpec1dElementFunction> build(unsigned int kind, const std::vector<double>& x,
                                              const std::vector<double>& y, const std::vector<int>& params = {}) {
    auto f = std::make_unique<CSpec1dElementFunction>(kind);
    int status = 0;
    f->Init(x, y, params, status);
    return f;
}

// params matters for kind 9 only, and stays empty for the other kinds.
struct ValueCase {
    unsigned int kind;
    std::vector<double> x, y;
    std::vector<int> params;
    double at, value;
    double derivative; // NaN: not checked
};

TEST(CSpec1dPolynomElems, ValuesAndDerivativesOfEachKind) {
    // Kind 8 still counts 10 + 5e-11 as inside and applies 1 + 2x there, but at 11 it returns x
    // with slope 1. Kind 9 continues along the tangent: at 100 the value is 21 and the slope 0.1,
    // so 121 gives 21 + 21 * 0.1 = 23.1; at 1 they are 3 and 1, so 0.25 gives 2.25. Kind 10 at 210
    // has the slope 1 - 0.5/e * 2 * 0.01 * 10, about 0.9632. A single x value sets no limit for
    // kinds 8 and 10.
    const ValueCase cases[] = {
        {7, {0, 1}, {1, 2, 3}, {}, 2, 17, 14},
        {7, {0, 1}, {}, {}, 5, 0, 0},
        {8, {0, 10}, {1, 2}, {}, 5, 11, 2},
        {8, {0, 10}, {1, 2}, {}, 10 + 5e-11, 21.0000000001, 2},
        {8, {0, 10}, {1, 2}, {}, 11, 11, 1.0},
        {8, {0, 10}, {1, 2}, {}, -1, -1, 1.0},
        {8, {4}, {1, 2}, {}, 1e6, 2e6 + 1, 2},
        {9, {1, 100}, {1, 2}, {0, 1, 1, 2}, 16, 9, 0.25},
        {9, {1, 100}, {1, 2}, {0, 1, 1, 2}, 121, 23.1, 0.1},
        {9, {1, 100}, {1, 2}, {0, 1, 1, 2}, 0.25, 2.25, 1},
        {9, {1, 100}, {4}, {0, 1, 1, 2}, 9, 4, 0},
        {10, {100, 200, 0.01}, {0.5, 1}, {}, 150, 150.5, 1},
        {10, {100, 200, 0.01}, {0.5, 1}, {}, 210, 210.18393972058573, 0.9632120558828557},
        {10, {100, 200, 0.01}, {0.5, 1}, {}, 10000, 10000, kNaN},
        {10, {100}, {0.5, 1}, {}, -1e300, -1e300 + 0.5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.at);
        const auto f = build(c.kind, c.x, c.y, c.params);
        // The tolerance is relative for large values and absolute below 1; a fixed 1e-12 would be
        // finer than a double can resolve near 2e6.
        EXPECT_NEAR((*f)(c.at, 1), c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
        if (!std::isnan(c.derivative)) {
            EXPECT_NEAR(f->Derivative(c.at, 1), c.derivative, 1e-12);
        }
    }
    // Far beyond 200 the damping factor underflows to zero, so the result is exactly x. The
    // relative tolerance above would accept a small remainder.
    EXPECT_EQ((*build(10, {100, 200, 0.01}, {0.5, 1}))(10000, 1), 10000.0);
}

TEST(CSpec1dPolynomElems, RealPowerRangeAndExponents) {
    struct Case {
        std::vector<double> x;
        std::vector<int> params;
        double lo, hi, a, b;
    };
    // A negative lower bound is raised to 0, and bounds in falling order are swapped. Three x
    // values are not read as bounds: the range becomes 1e-10 to 1. The parameter rows repeat the
    // fraction rule, with 0 and 1 as exponents when a denominator is not positive or entries are
    // lacking.
    const Case cases[] = {
        {{-5, 3}, {}, 0, 3, 0, 1},
        {{3, 1}, {}, 1, 3, 0, 1},
        {{1, 2, 3}, {}, 1e-10, 1.0, 0, 1},
        {{1, 2}, {0, 1, 1, 2}, 1, 2, 0, 0.5},
        {{1, 2}, {3, 0, 5, -1}, 1, 2, 0, 1.0},
        {{1, 2}, {1, 2, 3}, 1, 2, 0, 1.0},
        {{1, 2}, {1, 2, 3, 4}, 1, 2, 0.5, 0.75},
    };
    for (const auto& c : cases) {
        const auto f = build(9, c.x, {1, 2}, c.params);
        // Kind 9 builds exactly this class, which the unchecked cast depends on.
        const auto& e = static_cast<const CSpec1dRealPolynomElemXDerivExt&>(f->GetFuncElem(0));
        EXPECT_EQ(e.GetRange(), (std::vector<double>{c.lo, c.hi}));
        EXPECT_EQ(e.GetExpA(), c.a);
        EXPECT_EQ(e.GetExpB(), c.b);
    }
}

TEST(CSpec1dPolynomElems, RealPowerAtAndBelowZeroGivesConstantTerm) {
    // The lower bound -1 becomes 0, so zero is the edge of the range and not an inner point.
    const auto f = build(9, {-1, 4}, {3, 2}, {0, 1, 1, 2});
    EXPECT_EQ((*f)(0, 1), 3.0);
    // The true slope of 2 * x^0.5 is infinite at zero. The expected value is finite: exponent
    // times coefficient, 0.5 * 2 = 1.
    EXPECT_EQ(f->Derivative(0, 1), 0.5 * 2);
}

TEST(CSpec1dPolynomElems, RealPowerDerivativeWithNonZeroAIsExact) {
    // a = 0.5, b = 1: f = x^0.5 * (1 + 2x), f' = 0.5 x^-0.5 (1 + 2x) + 2 x^0.5.
    const auto f = build(9, {1, 10}, {1, 2}, {1, 2, 1, 1});
    const double x = 4;
    EXPECT_NEAR((*f)(x, 1), 2 * 9, 1e-12);
    // The first term is 0.5 / 2 * 9 = 2.25 and the second 2 * 2 = 4. A derivative that ignored the
    // common factor x^a would miss the first.
    EXPECT_NEAR(f->Derivative(x, 1), 0.25 * 9 + 4, 1e-12);
}

TEST(CSpec1dPolynomElems, HighPrecisionBatchEqualsPointAndRangeDefaults) {
    const auto f = build(10, {100, 200, 0.01}, {0.5, 1, 1e-4});
    // Points below, on, between and above the bounds, in no strict order, so the batch has to pass
    // through the damped and undamped branches.
    const std::vector<double> xs{50, 99.99, 100, 150, 200, 200.5, 210, 400, -3};
    std::vector<double> ys;
    (*f)(xs, ys);
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(ys[i], (*f)(xs[i], 1));
    const auto wide = build(10, {100}, {0.5, 1});
    const auto& e = static_cast<const CSpec1dIntPolynomElemHPCExt&>(wide->GetFuncElem(0));
    // The single value 100 does not become a bound: both limits default to the largest power of
    // two a double holds, and the damping factor to 1.
    EXPECT_EQ(e.GetRange(), (std::vector<double>{-std::ldexp(1.0, 1023), std::ldexp(1.0, 1023), 1.0}));
    std::vector<double> xv;
    build(10, {100, 200, 7}, {1})->GetXValues(xv);
    // The x values reported are the first and last ones given, so 7, the damping factor, comes
    // back and not the upper bound 200.
    EXPECT_EQ(xv, (std::vector<double>{100, 7}));
}

TEST(CSpec1dPolynomElems, NaNAndDescendingBoundsAreRejected) {
    // Kinds 8 and 10 refuse descending bounds, whereas kind 9 swaps them and so appears here only
    // with NaN. For kind 10 a NaN is refused in the damping factor too.
    EXPECT_THROW(build(8, {10, 0}, {1}), std::invalid_argument);
    EXPECT_THROW(build(8, {kNaN, 1}, {1}), std::invalid_argument);
    EXPECT_THROW(build(9, {kNaN, 1}, {1}), std::invalid_argument);
    EXPECT_THROW(build(10, {200, 100, 0.01}, {1}), std::invalid_argument);
    EXPECT_THROW(build(10, {100, kNaN}, {1}), std::invalid_argument);
    EXPECT_THROW(build(10, {100, 200, kNaN}, {1}), std::invalid_argument);
    // Equal bounds are the limit case that is still accepted.
    EXPECT_NO_THROW(build(10, {100, 100, 1}, {1}));
}

TEST(CSpec1dPolynomElems, ClonesEvaluateAlike) {
    const auto f = build(10, {100, 200, 0.01}, {0.5, 1});
    const auto copy = f->Clone();
    EXPECT_EQ((*copy)(210, 1), (*f)(210, 1));
    // Starts with different bounds and coefficients, so agreement after the assignment proves that
    // both were taken over.
    CSpec1dIntPolynomElemHPCExt other(0, {0, 1}, {0});
    other = f->GetFuncElem(0);
    EXPECT_EQ(other.Value(*f, 210, 1), (*f)(210, 1));
}

}}} // namespace mivo::math::(anonymous)
