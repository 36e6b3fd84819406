// Tests of the piecewise constant and linear elements: the knot tables, the ends, the
// wrap of the per-thread interval, NaN input, batch versus point results in any order,
// and the rejection of unusable knot tables.
#include "math-functions/cfunction/CSpec1dPiecewiseElems.h"

#include "math-functions/cfunction/CSpec1dElementFunction.h"
#include "tests/math-functions/FunctionTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mivo { namespace math { namespace {

// Unit spacing and steps of 10 make the linear slope 10 in each interval, so expected values can
// be read off directly.
const std::vector<double> kX{0, 1, 2, 3};
const std::vector<double> kY{10, 20, 30, 40};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Over the table above unless a test gives its own.
std::unique_ptr<CSpec1dElementFunction> build(unsigned int kind, const std::vector<double>& x = kX,
                                              const std::vector<double>& y = kY) {
    return test::build(kind, x, y);
}

// The constant element needs no derivative column, as its derivative is expected to be zero
// everywhere.
struct PointCase {
    double x;
    double constValue;
    double linearValue;
    double linearDerivative;
};

TEST(CSpec1dPiecewiseElems, PointValuesAndDerivativesOfKnotTable) {
    // An inner knot belongs to the interval on its right, so the constant element already gives 20
    // at 1. At 2.999 it still gives 30, while the linear one gives 30 + 0.999 * 10 = 39.99.
    // Outside the table both hold the end value with slope 0. The ends differ: the first knot has
    // the slope of its interval, 10, but the last one counts as outside and has slope 0.
    const PointCase cases[] = {
        {0.5, 10, 15, 10}, {1, 20, 20, 10},  {2.999, 30, 39.99, 10}, {3, 40, 40, 0},
        {7, 40, 40, 0},    {-1, 10, 10, 0},  {-2, 10, 10, 0},        {5, 40, 40, 0},
        {0, 10, 10, 10},
    };
    const auto constant = build(CFuncBaseElem::SPEC1D_CONST);
    const auto linear = build(CFuncBaseElem::SPEC1D_LINEAR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR((*constant)(c.x, 1), c.constValue, 1e-12);
        EXPECT_EQ(constant->Derivative(c.x, 1), 0.0);
        EXPECT_NEAR((*linear)(c.x, 1), c.linearValue, 1e-12);
        EXPECT_NEAR(linear->Derivative(c.x, 1), c.linearDerivative, 1e-12);
    }
}

TEST(CSpec1dPiecewiseElems, BatchOfKnotTable) {
    std::vector<double> y;
    // The element and the container passed to it come from two separate builds; the element reads
    // its own table. Both temporaries live until the end of the full expression, so the call is
    // valid.
    build(CFuncBaseElem::SPEC1D_CONST)->GetFuncElem(0).Values(*build(CFuncBaseElem::SPEC1D_CONST), {-1, 0.5, 3, 7},
                                                              y, 1);
    EXPECT_EQ(y, (std::vector<double>{10, 10, 40, 40}));
    const auto linear = build(CFuncBaseElem::SPEC1D_LINEAR);
    (*linear)({-1, 0.5, 3, 7}, y);
    EXPECT_EQ(y, (std::vector<double>{10, 15, 40, 40}));
}

TEST(CSpec1dPiecewiseElems, SearchWrapsFromCachedIntervalBackToStart) {
    const auto linear = build(CFuncBaseElem::SPEC1D_LINEAR);
    // Leaves the remembered interval at 2 to 3. The next point lies before it, so a search that
    // only moved forward from there would miss it.
    EXPECT_DOUBLE_EQ((*linear)(2.5, 1), 35);
    EXPECT_DOUBLE_EQ((*linear)(0.5, 1), 15);
    // The derivative at the first knot belongs to the first interval whatever the hint.
    EXPECT_DOUBLE_EQ((*linear)(2.5, 1), 35);
    EXPECT_DOUBLE_EQ(linear->Derivative(0, 1), 10);
}

TEST(CSpec1dPiecewiseElems, NaNGivesZeroInPointAndBatch) {
    // Comparisons with NaN are false, so it belongs to no interval and to neither side of the
    // table. The expected answer is 0, not an end value.
    const auto linear = build(CFuncBaseElem::SPEC1D_LINEAR);
    EXPECT_EQ((*linear)(kNaN, 1), 0.0);
    EXPECT_EQ(linear->Derivative(kNaN, 1), 0.0);
    std::vector<double> y;
    (*linear)({0.5, kNaN}, y);
    EXPECT_EQ(y[1], 0.0);
}

TEST(CSpec1dPiecewiseElems, BatchEqualsPointForAnyOrder) {
    // Uneven spacing and a flat stretch from 1.5 to 4, so that a wrong interval or width changes
    // the result at most of the points used below.
    const std::vector<double> x{0, 1, 1.5, 4, 6, 10};
    const std::vector<double> y{1, -2, 7, 7, 3, 0};
    // Rising, falling and mixed order, the last with a repeated point. Each contains knots and
    // points beyond both ends, so the remembered interval is moved in both directions.
    const std::vector<std::vector<double>> orders{
        {-1, 0, 0.3, 1, 1.2, 5, 9.9, 10, 12},
        {12, 10, 9.9, 5, 1.2, 1, 0.3, 0, -1},
        {5, 0.3, 10, 1.2, -1, 9.9, 1, 12, 0, 5, 5},
    };
    for (unsigned int kind : {CFuncBaseElem::SPEC1D_CONST, CFuncBaseElem::SPEC1D_LINEAR}) {
        const auto f = build(kind, x, y);
        for (const auto& xs : orders) {
            std::vector<double> batch;
            (*f)(xs, batch);
            // Fatal, because the loop below indexes the batch by the size of the input.
            ASSERT_EQ(batch.size(), xs.size());
            for (std::size_t i = 0; i < xs.size(); ++i)
                EXPECT_EQ(batch[i], (*f)(xs[i], 1)) << "kind " << kind << " x " << xs[i];
        }
    }
}

TEST(CSpec1dPiecewiseElems, SingleKnotIsConstant) {
    // One knot forms no interval, so there is no slope to compute and its value holds for each x.
    const auto linear = build(CFuncBaseElem::SPEC1D_LINEAR, {2}, {5});
    EXPECT_EQ((*linear)(-3, 1), 5);
    EXPECT_EQ((*linear)(2, 1), 5);
    EXPECT_EQ((*linear)(9, 1), 5);
    EXPECT_EQ(linear->Derivative(2, 1), 0.0);
    std::vector<double> y;
    (*linear)({1, 3}, y);
    EXPECT_EQ(y, (std::vector<double>{5, 5}));
}

TEST(CSpec1dPiecewiseElems, UnusableKnotTablesAreRejected) {
    struct Case {
        std::vector<double> x, y;
    };
    const Case cases[] = {
        {{0, 1, 2}, {1, 2}},      // y shorter than x
        {{0, 1, 2}, {}},          // empty y
        {{0, 2, 1}, {1, 2, 3}},   // descending
        {{0, kNaN, 2}, {1, 2, 3}} // NaN knot
    };
    // Both kinds must refuse each table while building, since the interval search relies on
    // ascending knots and one y value for each.
    for (unsigned int kind : {CFuncBaseElem::SPEC1D_CONST, CFuncBaseElem::SPEC1D_LINEAR}) {
        for (const auto& c : cases)
            EXPECT_THROW(build(kind, c.x, c.y), std::invalid_argument);
        // Built directly, because the container refuses an empty x before it would create the
        // element.
        EXPECT_THROW(CSpec1dLinearElem(0, {}, {}), std::invalid_argument);
    }
}

TEST(CSpec1dPiecewiseElems, CloneAndAssignmentCopyTheTable) {
    const auto linear = build(CFuncBaseElem::SPEC1D_LINEAR);
    auto copy = linear->GetFuncElem(0).Clone();
    EXPECT_EQ(copy->GetType(), CFuncBaseElem::SPEC1D_LINEAR);
    EXPECT_DOUBLE_EQ(copy->Value(*linear, 0.5, 1), 15);
    CSpec1dLinearElem other(0, {0, 1}, {0, 100});
    // Assignment through the base reference takes over the table when the kinds match. The old
    // table would give its end value 100 at 2.5 instead of 35.
    other = linear->GetFuncElem(0);
    EXPECT_DOUBLE_EQ(other.Value(*linear, 2.5, 1), 35);
    CSpec1dConstElem constant(0, {0, 1}, {7, 8});
    constant = linear->GetFuncElem(0); // another kind: the knots stay
    // The constant element still gives 7 from its own table; the linear table would have given 10
    // as the left value.
    EXPECT_DOUBLE_EQ(constant.Value(*linear, 0.5, 1), 7);
    std::vector<double> knots;
    linear->GetXValues(knots);
    EXPECT_EQ(knots, kX);
}

}}} // namespace mivo::math::(anonymous)
