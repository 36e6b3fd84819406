// Tests of the two inverse searches: the element inverse (sign-change test, bracketed
// Newton, absolute residual) and the container inverse (Newton, bisection fallback,
// relative residual), their batch forms, and searches that cannot succeed.
#include "math-functions/cfunction/CFixedElementFunction.h"
#include "math-functions/cfunction/CSpec1dElementFunction.h"
#include "tests/math-functions/FunctionTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mivo { namespace math { namespace {

using test::build;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const auto square = [] {
    return build<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL, {0, 4}, {0, 0, 1});
};

TEST(ElementInverse, SquareRootOfTwo) {
    const auto f = square();
    int ok = -1;
    double residual = 1;
    const double x = f->Inverse(2, 2, 0, 4, ok, residual);
    EXPECT_NEAR(x, 1.4142135623730951, 1e-12);
    EXPECT_EQ(ok, 1);
    EXPECT_LT(std::fabs(residual), 1e-6);
}

TEST(ElementInverse, NoSignChangeReturnsStartWithResidual) {
    const auto f = square();
    int ok = -1;
    double residual = 0;
    EXPECT_EQ(f->Inverse(20, 2, 0, 4, ok, residual), 2);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(residual, 4 - 20);
}

TEST(ElementInverse, RootAtBracketBoundIsSearched) {
    const auto f = square();
    int ok = -1;
    double residual = 1;
    const double x = f->Inverse(0, 2, 0, 4, ok, residual);
    EXPECT_NE(x, 2);
    EXPECT_LT(std::fabs(x), 1e-3);
    EXPECT_EQ(ok, 1);
}

// The first Newton step from -0.1 lands far left of the bracket, on the way to the root
// -1 outside it: the step is cut back towards the bound instead, so the search never
// reports a root the caller excluded.
TEST(ElementInverse, NewtonStaysInsideTheBracket) {
    const auto f = build<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL, {-5, 5}, {-1, 0, 1});
    int ok = -1;
    double residual = 0;
    const double x = f->Inverse(0, -0.1, -0.5, 3, ok, residual);
    EXPECT_GE(x, -0.5);
    EXPECT_LE(x, 3);
    EXPECT_FALSE(ok == 1 && std::fabs(x + 1) < 1e-3) << "root outside the bracket reported: " << x;
    if (ok == 1) {
        EXPECT_NEAR(x, 1, 1e-9);
    }
    EXPECT_EQ(residual, (*f)(x, 1));
}

TEST(ElementInverse, InvertedBracketRaisesNothing) {
    const auto f = square();
    int ok = -1;
    double residual = 0;
    double x = 0;
    EXPECT_NO_THROW(x = f->Inverse(2, 2, 4, 0, ok, residual));
    EXPECT_TRUE(ok == 0 || std::fabs(x - std::sqrt(2.0)) < 1e-6);
    EXPECT_EQ(residual, (*f)(x, 1) - 2);
}

TEST(ElementInverse, JumpWithoutRootEndsUnconvergedWithBestValue) {
    // A step from -1 to 1: the bracket changes sign but no x reaches 0.
    const auto f = build<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_CONST, {0, 1}, {-1, 1});
    int ok = -1;
    double residual = 0;
    const double x = f->Inverse(0, 0.5, -1, 2, ok, residual);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(std::fabs(residual), 1);
    EXPECT_GE(x, -1);
    EXPECT_LE(x, 2);
}

TEST(ElementInverse, NaNResidualIsNeverSuccess) {
    const auto nanPoly = build<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL, {0, 1}, {kNaN, 1});
    const auto f = square();
    int ok = -1;
    double residual = 0;
    nanPoly->Inverse(0.5, 0.5, 0, 1, ok, residual);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(std::isnan(residual));
    f->Inverse(kNaN, 2, 0, 4, ok, residual);
    EXPECT_EQ(ok, 0);
    f->Inverse(2, kNaN, 0, 4, ok, residual);
    EXPECT_EQ(ok, 0);
}

TEST(ElementInverse, BatchChainsStartValuesAndTakesLengthOfY) {
    const auto f = square();
    std::vector<double> x{9, 9, 9, 9, 9}, residual;
    std::vector<int> ok;
    f->Inverse({1, 2, 3}, x, 2, 0, 4, ok, residual);
    ASSERT_EQ(x.size(), 3u);
    ASSERT_EQ(ok.size(), 3u);
    ASSERT_EQ(residual.size(), 3u);
    double start = 2;
    for (int i = 0; i < 3; ++i) {
        int okOne = -1;
        double resOne = 0;
        EXPECT_EQ(x[i], f->Inverse(i + 1.0, start, 0, 4, okOne, resOne));
        EXPECT_EQ(ok[i], okOne);
        EXPECT_EQ(residual[i], resOne);
        start = x[i];
    }
}

TEST(ContainerInverse, NewtonFindsLinearBarRoot) {
    const auto f = build<CFixedElementFunction>(CFuncBaseElem::LINEAR_1D, {0, 1, 2}, {0, 10, 30});
    int ok = -1;
    double residual = 1;
    const double x = f->Inverse(20, 1, 0, 2, ok, residual);
    EXPECT_NEAR(x, 1.5, 1e-9);
    EXPECT_EQ(ok, 1);
    EXPECT_LE(std::fabs(residual), 20 * 1e-10);
    EXPECT_EQ(f->Inverse(40, 1, 0, 2, ok, residual), 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(residual, 10 - 40);
}

TEST(ContainerInverse, ZeroTargetSucceedsOnlyThroughNewtonPhase) {
    // Flat at 1.5, rising through 0: from 1.5 the Newton phase stops at once and the first
    // midpoint of [-2, 2] is the exact root, which the strict test with tolerance 0 rejects.
    const auto f = build<CFixedElementFunction>(CFuncBaseElem::LINEAR_1D, {-2, -1, 1, 2}, {-1, -1, 1, 1});
    int ok = -1;
    double residual = 1;
    EXPECT_EQ(f->Inverse(0, 1.5, -2, 2, ok, residual), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(residual, 0);
    EXPECT_EQ(f->Inverse(0, 0, -2, 2, ok, residual), 0);
    EXPECT_EQ(ok, 1);
}

TEST(ContainerInverse, BatchComputesTheShorterLength) {
    const auto f = build<CFixedElementFunction>(CFuncBaseElem::LINEAR_1D, {0, 1, 2}, {0, 10, 30});
    std::vector<double> x(2, -1), residual;
    std::vector<int> ok;
    f->Inverse({5, 20, 25, 28}, x, 1, 0, 2, ok, residual);
    ASSERT_EQ(x.size(), 2u);
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_NEAR(x[0], 0.5, 1e-9);
    EXPECT_NEAR(x[1], 1.5, 1e-9);
}

TEST(ContainerInverse, NaNTargetIsNeverSuccess) {
    const auto f = build<CFixedElementFunction>(CFuncBaseElem::LINEAR_1D, {0, 1, 2}, {0, 10, 30});
    int ok = -1;
    double residual = 0;
    f->Inverse(kNaN, 1, 0, 2, ok, residual);
    EXPECT_EQ(ok, 0);
}

}}} // namespace mivo::math::(anonymous)
