// Tests of the spectrum element function container: the element built for each kind, its
// two points, the errors of an empty or failed build on every operation, and deep copies.
#include "math-functions/cfunction/CSpec1dElementFunction.h"
#include "math-functions/cfunction/CSpec1dPolynomElems.h"
#include "tests/math-functions/FunctionTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mivo { namespace math { namespace {

using test::messageOf;

TEST(CSpec1dElementFunction, KindSelectsElement) {
    // Pairs the requested kind with the type the element reports. The last two rows show that 13
    // and 0 are not refused but give the linear element.
    const std::pair<unsigned int, int> kinds[] = {
        {4, CFuncBaseElem::SPEC1D_LINEAR},   {5, CFuncBaseElem::SPEC1D_CONST},
        {7, CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL}, {8, CFuncBaseElem::SPEC1D_INT_POLYNOM_X_COPY_EXT},
        {9, CFuncBaseElem::SPEC1D_REAL_POLYNOM_X_DERIV_EXT}, {10, CFuncBaseElem::SPEC1D_INT_POLYNOM_HPC_EXT},
        {13, CFuncBaseElem::SPEC1D_LINEAR},  {0, CFuncBaseElem::SPEC1D_LINEAR},
    };
    for (const auto& k : kinds) {
        CSpec1dElementFunction f(k.first);
        int status = 0;
        // Two x and two y values are accepted by each kind in the table, so one data set serves
        // all rows.
        f.Init({1, 2}, {3, 4}, status);
        EXPECT_EQ(f.GetFuncElem(0).GetType(), k.second) << "kind " << k.first;
        EXPECT_EQ(f.GetLevels(), 1);
        EXPECT_EQ(f.GetCoefficients(), (std::vector<double>{3, 4}));
        EXPECT_EQ(f.GetType(), CFunctionImp::SPEC1D_ELEMENT_FUNCTION);
    }
    // The type number alone would not show that kind 13 also computes as linear: a quarter of the
    // way from 0 to 10 is 2.5.
    CSpec1dElementFunction linear13(13);
    int status = 0;
    linear13.Init({0, 1}, {0, 10}, status);
    EXPECT_DOUBLE_EQ(linear13(0.25, 1), 2.5);
}

TEST(CSpec1dElementFunction, PolynomialOnOneXValueHasBothPointsThere) {
    CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL);
    int status = 0;
    // The container keeps two points even for a single x value, so both take 5. They do not limit
    // this kind: at 2 it still gives 1 + 1 * 2 = 3.
    f.Init({5}, {1, 1}, status);
    ASSERT_EQ(f.GetPointCount(), 2u);
    EXPECT_EQ(f.GetPoint(0).GetX(), 5);
    EXPECT_EQ(f.GetPoint(1).GetX(), 5);
    std::vector<double> x;
    f.GetXValues(x);
    EXPECT_EQ(x, (std::vector<double>{5, 5}));
    EXPECT_EQ(f(2, 1), 3);
}

// After the rejected Init the container exists without an element. Each operation checks for that
// itself and raises a text different from that of Init.
TEST(CSpec1dElementFunction, EmptyXIsRejectedAndEveryOperationThenRaises) {
    CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_CONST);
    int status = 0;
    EXPECT_EQ(messageOf([&] { f.Init({}, {1}, status); }), "not initialized correctly, MakeEmptyContainer");
    // The batch input has matching sizes of one, so the missing element is the only possible
    // reason for an error.
    std::vector<double> x{1}, y{0}, res;
    std::vector<int> ok;
    int okOne = 0;
    double resOne = 0;
    // All operations run on the same object, which shows that the rejected state persists after an
    // operation has raised.
    const std::function<void()> operations[] = {
        [&] { f(1, 1); },
        [&] { f(x, y); },
        [&] { f.Derivative(1, 1); },
        [&] { f.Inverse(1, 1, 0, 2, okOne, resOne); },
        [&] { f.Inverse(x, y, 1, 0, 2, ok, res); },
        [&] { f.GetXValues(x); },
    };
    for (const auto& op : operations)
        EXPECT_EQ(messageOf(op), "not initialized correctly, m_vFuncElems empty");
}

TEST(CSpec1dElementFunction, FailedElementLeavesNoElement) {
    CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_CUBIC_SPLINE);
    int status = 0;
    // The x values are fine here and the element itself refuses: three knots need 2 * 3 = 6
    // entries in y, not 5. The container must then hold no half-built element, so evaluation
    // reports the empty state and not the size error again.
    EXPECT_EQ(messageOf([&] { f.Init({0, 1, 2}, {1, 2, 3, 4, 5}, status); }),
              "not initialized correctly, 2*xValues.size() != yValues.size()");
    EXPECT_EQ(f.GetFuncElemCount(), 0u);
    EXPECT_EQ(messageOf([&] { f(1, 1); }), "not initialized correctly, m_vFuncElems empty");
}

TEST(CSpec1dElementFunction, ParametersAreKeptForTheRealPowerKind) {
    CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_REAL_POLYNOM_X_DERIV_EXT);
    int status = 0;
    const std::vector<int> params{0, 1, 1, 2};
    f.Init({1, 100}, {1, 2}, params, status);
    EXPECT_EQ(f.GetParams(), params);
    // Exponents 0/1 and 1/2 give 1 + 2 * 4 = 9 at 16, so the parameters were used as well as
    // stored.
    EXPECT_DOUBLE_EQ(f(16, 1), 9);
}

TEST(CSpec1dElementFunction, RealPowerExponentsComeFromFourParametersOnly) {
    // The first two entries form exponent a and the next two exponent b: {1, 2, 3, 4} gives 1/2
    // and 3/4. A fifth entry is ignored, as {2, 1, 3, 1, 9} gives 2 and 3. With fewer than four
    // entries, or with the denominators 0 and -1, the defaults 0 and 1 apply.
    const struct {
        std::vector<int> params;
        double a, b;
    } cases[] = {
        {{0, 1, 1, 2}, 0.0, 0.5}, {{}, 0.0, 1.0},         {{3, 0, 5, -1}, 0.0, 1.0},
        {{1, 2, 3}, 0.0, 1.0},    {{1, 2, 3, 4}, 0.5, 0.75}, {{2, 1, 3, 1, 9}, 2.0, 3.0},
    };
    for (const auto& c : cases) {
        CSpec1dElementFunction f(CFuncBaseElem::SPEC1D_REAL_POLYNOM_X_DERIV_EXT);
        int status = 0;
        f.Init({1, 100}, {1, 2}, c.params, status);
        // A dynamic cast, so that an element of the wrong class shows up as null and stops the
        // test before it is dereferenced.
        const auto* element = dynamic_cast<const CSpec1dRealPolynomElemXDerivExt*>(&f.GetFuncElem(0));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetExpA(), c.a) << c.params.size() << " parameters";
        EXPECT_EQ(element->GetExpB(), c.b) << c.params.size() << " parameters";
    }
}

TEST(CSpec1dElementFunction, CloneIsDeepAndOutlivesTheSource) {
    // The source is evaluated at 2.5 before cloning, which leaves the interval search in the last
    // interval. The copy must still find 0.5 in the first one, where it gives 15.
    auto f = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_LINEAR);
    int status = 0;
    f->Init({0, 1, 2, 3}, {10, 20, 30, 40}, {7}, status);
    (*f)(2.5, 1);
    auto copy = f->Clone();
    f.reset();
    EXPECT_DOUBLE_EQ((*copy)(0.5, 1), 15);
    EXPECT_EQ(copy->GetParams(), (std::vector<int>{7}));
    // Two points for four knots: the container stores only the ends of the range, and the full
    // table belongs to the element.
    EXPECT_EQ(copy->GetPointCount(), 2u);
    std::vector<double> y;
    (*copy)({0.5, 2.5}, y);
    EXPECT_EQ(y, (std::vector<double>{15, 35}));
}

}}} // namespace mivo::math::(anonymous)
