// Tests of the cubic spline and Akima elements and of the Hermite evaluator: the knot
// tables, continued end cubics, floors and the positive constraint, batch versus point
// results, and the size and knot checks with their texts.
#include "math-functions/cfunction/CSpec1dSplineElems.h"

#include "math-functions/cfunction/CSpec1dElementFunction.h"
#include "math-functions/splines/CAkima.h"
#include "tests/math-functions/FunctionTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mivo { namespace math { namespace {

using test::build;
using test::messageOf;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// y holds the values at the knots followed by one number per knot: second derivatives for kind 6
// and slopes for kinds 11 and 12. A further entry after these is a floor for the result.
struct Case {
    unsigned int kind;
    std::vector<double> x, y;
    double at, value;
};

TEST(CSpec1dSplineElems, KnotTables) {
    // At the middle of a unit interval, kinds 11 and 12 start from the mean plus (left slope -
    // right slope) / 8: 1 - 3/8 = 0.625. Kind 12 lifts this to the knot value 1, and a seventh
    // entry of 0.8 lifts kind 11 to 0.8. Kind 6 continues its end cubics outside the knots, while
    // kind 11 holds the end value. With two knots the result follows the first slope, 1 + 0.5 * 1
    // = 1.5, and with one knot it is constant.
    const Case cases[] = {
        {6, {0, 1, 2}, {0, 1, 0, 0, -3, 0}, 0.5, 0.6875},
        {6, {0, 1, 2}, {0, 1, 0, 0, -3, 0}, 1.5, 0.6875},
        {6, {0, 1, 2}, {0, 1, 0, 0, -3, 0}, 1, 1},
        {6, {0, 1, 2}, {0, 1, 0, 0, -3, 0}, 3, -1},
        {6, {0, 1, 2}, {0, 1, 0, 0, -3, 0}, -1, -1},
        {11, {0, 1, 2}, {1, 2, 5, 0, 2, 4}, 0.5, 1.25},
        {11, {0, 1, 2}, {1, 2, 5, 0, 2, 4}, 1.5, 3.25},
        {11, {0, 1, 2}, {1, 2, 5, 0, 2, 4}, 3, 5},
        {11, {0, 1, 2}, {1, 2, 5, 0, 2, 4}, -1, 1},
        {11, {0, 1, 2}, {0, 1, 4, 0, 2, 4}, -1, 2.2250738585072014e-308},
        {11, {0, 1, 2}, {1, 1, 1, -3, 0, 0}, 0.5, 0.625},
        {12, {0, 1, 2}, {1, 1, 1, -3, 0, 0}, 0.5, 1},
        {11, {0, 1, 2}, {1, 1, 1, -3, 0, 0, 0.8}, 0.5, 0.8},
        {11, {0, 2}, {1, 3, 0.5, 9}, 1, 1.5},
        {11, {5}, {4, 1}, 100, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.at);
        EXPECT_NEAR((*build(c.kind, c.x, c.y))(c.at, 1), c.value, 1e-12);
    }
    // Compared exactly, because the tolerance above cannot tell the smallest positive normal
    // double from 0. The end value 0 must come back as this positive floor.
    EXPECT_EQ((*build(11, {0, 1, 2}, {0, 1, 4, 0, 2, 4}))(-1, 1), 2.2250738585072014e-308);
}

TEST(CSpec1dSplineElems, BatchEqualsPointForAnyOrder) {
    const std::vector<double> knots{-3, -2, 0.5, 1, 2};
    const std::vector<double> akima{1, 3, -1, 2, 0, 0.5, -2, 1, 4, -1};
    const std::vector<double> cubic{1, 3, -1, 2, 0, 0, 3, -5, 1, 0};
    // Unsorted, with knots, points on both outer sides and a NaN in the middle, so a remembered
    // interval or a NaN must not disturb the points that follow.
    const std::vector<double> xs{1.5, 0, -2.5, 0.75, -4, 2, 3, -3, -2, 0.5, 1, 1.9, 0.6, kNaN, -2.9};
    const std::pair<unsigned int, const std::vector<double>*> kinds[] = {{6, &cubic}, {11, &akima}, {12, &akima}};
    for (const auto& k : kinds) {
        const auto f = build(k.first, knots, *k.second);
        std::vector<double> ys;
        (*f)(xs, ys);
        ASSERT_EQ(ys.size(), xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double point = (*f)(xs[i], 1);
            // NaN never equals itself, so it needs its own branch. The point result decides what
            // is expected, and the batch only has to agree with it.
            if (std::isnan(point)) {
                EXPECT_TRUE(std::isnan(ys[i]));
            } else {
                EXPECT_EQ(ys[i], point) << "kind " << k.first << " x " << xs[i];
            }
        }
    }
}

TEST(CSpec1dSplineElems, SizeErrorsCarryTheirTexts) {
    EXPECT_EQ(messageOf([] { build(6, {0, 1, 2}, {1, 2, 3, 4, 5}); }),
              "not initialized correctly, 2*xValues.size() != yValues.size()");
    EXPECT_EQ(messageOf([] { build(11, {0, 1, 2}, {1, 2, 3, 4, 5}); }), "2*xValues.size() 3 != yValues.size() 5");
    EXPECT_EQ(messageOf([] { build(12, {0, 1, 2}, {}); }), "2*xValues.size() 3 != yValues.size() 0");
    const CAkima akima;
    double y = 0, dy = 0;
    // The slopes match the three knots, so only the length of y can cause the error.
    EXPECT_EQ(messageOf([&] { akima.CalcInterpolation(0.5, y, dy, {0, 1, 2}, {1, 2}, {0, 0, 0}, 0); }),
              "CalcInterpolation failed because y.size() 2!= x.size() 3");
    std::vector<double> ys, dys;
    EXPECT_EQ(messageOf([&] { akima.CalcInterpolation({0.5}, ys, dys, {0, 1}, {1, 2, 3}, {0, 0}, 0); }),
              "CalcInterpolation failed because y.size() 3!= x.size() 2");
    // Here y fits and the slopes are too short; only the type of the error is fixed, not its text.
    EXPECT_THROW(akima.CalcInterpolation(0.5, y, dy, {0, 1, 2}, {1, 2, 3}, {0}, 0), std::invalid_argument);
}

TEST(CSpec1dSplineElems, UnusableKnotsAreRejected) {
    // The cubic spline needs at least two knots, while the Akima kind accepts one and is then
    // constant.
    EXPECT_THROW(build(6, {1}, {1, 0}), std::invalid_argument);               // one knot
    EXPECT_THROW(build(6, {0, 2, 1}, {0, 0, 0, 0, 0, 0}), std::invalid_argument); // descending
    EXPECT_THROW(build(11, {0, kNaN}, {0, 0, 0, 0}), std::invalid_argument);      // NaN knot
    // Calls the constructor directly, as the container already refuses an empty x with its own
    // error.
    EXPECT_THROW(CSpec1dAkimaElem(0, {}, {}), std::invalid_argument);            // no knot
}

TEST(CSpec1dSplineElems, HermiteEvaluatorConstraintsAndSlopes) {
    const CAkima akima;
    double y = 0, dy = 0;
    // Overshooting cubic between equal values: capped from below, from above, or left.
    const std::vector<double> xk{0, 1, 2}, yk{1, 1, 1}, dk{-3, 0, 3};
    akima.CalcInterpolation(0.5, y, dy, xk, yk, dk, 0);
    EXPECT_NEAR(y, 0.625, 1e-12);
    akima.CalcInterpolation(0.5, y, dy, xk, yk, dk, 1);
    EXPECT_EQ(y, 1);
    // A capped value is constant, so its slope has to be set to 0 along with it.
    EXPECT_EQ(dy, 0);
    // This curve dips, so the cap from above has nothing to do and the value stays.
    akima.CalcInterpolation(0.5, y, dy, xk, yk, dk, -1);
    EXPECT_NEAR(y, 0.625, 1e-12);
    akima.CalcInterpolation(0.5, y, dy, xk, yk, {3, 0, -3}, -1);
    EXPECT_EQ(y, 1);
    akima.CalcInterpolation(0.5, y, dy, xk, yk, {3, 0, -3}, 0);
    EXPECT_NEAR(y, 1.375, 1e-12);
    // Empty tables give 0 here and are not an error, unlike tables whose sizes disagree.
    akima.CalcInterpolation(0.5, y, dy, {}, {}, {}, 0);
    EXPECT_EQ(y, 0);
    std::vector<double> ys, dys;
    // The values and slopes are those of x * x + 1, which a Hermite cubic reproduces exactly: 3.25
    // with slope 3 at 1.5.
    akima.CalcInterpolation({0.5, 1.5}, ys, dys, {0, 1, 2}, {1, 2, 5}, {0, 2, 4}, 0);
    EXPECT_NEAR(ys[1], 3.25, 1e-12);
    EXPECT_NEAR(dys[1], 3, 1e-12);
}

TEST(CSpec1dSplineElems, ClonesAndKnotsOfTheElements) {
    const auto f = build(12, {0, 1, 2}, {1, 1, 1, -3, 0, 0});
    EXPECT_EQ(f->GetFuncElem(0).GetType(), CFuncBaseElem::SPEC1D_AKIMA_POS_CONSTRAINED);
    const auto copy = f->Clone();
    // The copy must keep the constraint as well as the table; without it the value would be 0.625.
    EXPECT_EQ((*copy)(0.5, 1), 1);
    std::vector<double> knots;
    copy->GetXValues(knots);
    // Only the knots come back, all three of them and not just the two ends of the range.
    EXPECT_EQ(knots, (std::vector<double>{0, 1, 2}));
}

}}} // namespace mivo::math::(anonymous)
