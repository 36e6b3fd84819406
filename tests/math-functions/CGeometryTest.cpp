// Tests of the points and geometric elements: bar containment with its one-sided
// tolerance, the whole-range span of a spectrum element function, vertex lookup, and the
// default central-difference derivative of a function element.
#include "math-functions/cfunction/CGeometry.h"

#include "math-functions/cfunction/CFixedElementFunction.h"
#include "math-functions/cfunction/CSpec1dElementFunction.h"

#include <gtest/gtest.h>

namespace mivo { namespace math { namespace {

// A bars container over the given points: bar i spans points i and i + 1.
std::unique_ptr<CFixedElementFunction> bars(const std::vector<double>& x) {
    // The y values are zeros because only the geometry matters; there is one per x so that the
    // sizes agree. A bar finds its coordinates through the container passed to it, so the returned
    // object must stay alive while its bars are used.
    auto f = std::make_unique<CFixedElementFunction>(CFuncBaseElem::LINEAR_1D);
    int status = 0;
    f->Init(x, std::vector<double>(x.size(), 0.0), status);
    return f;
}

TEST(CGeometry, AscendingBarContainsWithinToleranceOnly) {
    const auto pf = bars({1, 2});
    const auto& f = *pf;
    const auto& bar = f.GetGeomElem(0);
    // Accepted although 5e-11 below the lower end. The upper end is tried with an excess of 5e-9,
    // and a miss of 1e-4 is refused on both sides.
    EXPECT_TRUE(bar.Contains(f, 0.99999999995));
    EXPECT_TRUE(bar.Contains(f, 2.000000005));
    EXPECT_FALSE(bar.Contains(f, 0.9999));
    EXPECT_FALSE(bar.Contains(f, 2.0001));
    EXPECT_DOUBLE_EQ(bar.Length(f), 1.0);
    EXPECT_EQ(bar.IndexSpan(), 1.0);
}

TEST(CGeometry, DescendingBarIsTestedExactly) {
    const auto pf = bars({2, 1});
    const auto& f = *pf;
    const auto& bar = f.GetGeomElem(0);
    EXPECT_TRUE(bar.Contains(f, 1.5));
    EXPECT_TRUE(bar.Contains(f, 2.0));
    // The same excess of 5e-9 is accepted at the upper end of an ascending bar. Both ends
    // themselves count as inside, and the length stays positive although x falls.
    EXPECT_FALSE(bar.Contains(f, 2.000000005));
    EXPECT_DOUBLE_EQ(bar.Length(f), 1.0);
}

TEST(CGeometry, VertexLookupOfTwoAndThreeVertexBars) {
    const CBar1dElem two(3, 4);
    const CBar1dElem three(3, 7, 5);
    // Vertex numbers start at 1, and a number the bar does not have gives 0 instead of an error.
    EXPECT_EQ(two.GetVertex(5), 0u);
    EXPECT_EQ(two.GetVertex(1), 4u);
    // With three arguments, vertex 2 is the last one, 5, while the index span comes from the first
    // two, 7 - 3 = 4. The vertex count stays 2.
    EXPECT_EQ(three.GetVertex(2), 5u);
    EXPECT_EQ(three.GetVertexCount(), 2u);
    EXPECT_EQ(three.IndexSpan(), 4.0);
    EXPECT_EQ(two.GetType(), CGeomBaseElem::BAR_1D);
    auto copy = three.Clone();
    EXPECT_EQ(copy->GetVertex(2), 5u);
}

TEST(CGeometry, SpectrumElementSpansFirstAndLastXValue) {
    CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL);
    int status = 0;
    // Only the first and last value bound the span, here 3 and 5. The 7 between them is ignored,
    // which is why 6 is outside.
    f.Init({3, 7, 5}, {1}, status);
    const auto& span = f.GetGeomElem(0);
    EXPECT_TRUE(span.Contains(f, 4));
    EXPECT_TRUE(span.Contains(f, 3));
    EXPECT_FALSE(span.Contains(f, 6));
    EXPECT_EQ(span.GetVertex(1), 1u);
    EXPECT_EQ(span.GetVertex(2), 0u);
    EXPECT_EQ(span.GetType(), CGeomBaseElem::SPEC_1D);
    EXPECT_TRUE(f.GetFuncElem(0).IsInside(f, 5));
}

TEST(CGeometry, PointCopiesCoordinateAndDimension) {
    CGeomPoint1d a(2.5);
    const CGeomPoint1d b(-1.0);
    // The cast selects assignment through the base type, which must still carry the coordinate
    // over.
    a = static_cast<const CGeomBasePoint&>(b);
    EXPECT_EQ(a.GetX(), -1.0);
    EXPECT_EQ(a.GetDim(), 1);
    EXPECT_EQ(a.Clone()->GetX(), -1.0);
}

// The default derivative of the element interface, through an element that keeps it.
class SquareElem : public CFuncBaseElem {
public:
    // Leaves Derivative and Values to the base class, which reach this element through the virtual
    // Value. Value ignores the container, so the one passed in only satisfies the signature.
    SquareElem() : CFuncBaseElem(0) {}
    std::unique_ptr<CFuncBaseElem> Clone() const override { return std::make_unique<SquareElem>(*this); }
    double Value(const CFunctionImp&, double x, int) const override { return x * x; }
    int GetType() const override { return 99; }
};

TEST(CGeometry, DefaultDerivativeIsCentralDifference) {
    CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL);
    int status = 0;
    f.Init({0, 1}, {0}, status);
    const SquareElem square;
    // For a square the central difference ((x + h)^2 - (x - h)^2) / (2h) equals 2x for any step h,
    // so only rounding separates the result from 6.
    EXPECT_NEAR(square.Derivative(f, 3.0, 1), 6.0, 1e-9);
    std::vector<double> y;
    // y starts empty, so the default batch also has to give it the right size.
    square.Values(f, {1, 2, 3}, y, 1);
    EXPECT_EQ(y, (std::vector<double>{1, 4, 9}));
}

}}} // namespace mivo::math::(anonymous)
