// Tests of the function object: strategies, the default object, the status values and
// error texts of failed builds, the empty and rejected-data states after a failing Init,
// inversion with and without a start value, and deep copies.
#include "math-functions/cfunction/CFunction.h"

#include "math-functions/cfunction/CSpec1dElementFunction.h"

#include <boost/exception/exception.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace mivo { namespace math { namespace {

// Runs the callable and turns its outcome into a string that a single EXPECT_EQ can compare. A
// CFunctionError gives its bare text; another standard exception gets the "wrong type: " prefix,
// so a matching text also proves the type. A call that returns normally gives "no error", and an
// exception outside std::exception escapes to the test framework.
template <class F>
std::string errorOf(F f) {
    try {
        f();
    } catch (const CFunctionError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong type: ") + e.what();
    }
    return "no error";
}

// One row of constructor input with the result expected at one point. What y holds depends on the
// strategy: for 1, 2, 7 and 8 one value per x, for 3, 10 and 11 the values followed by as many
// slopes or second derivatives, and for the polynomial strategies the coefficients from the
// constant term up.
struct StrategyCase {
    unsigned int strategy;
    std::vector<double> x, y;
    double at, value;
    int impType;
};

TEST(CFunction, EachStrategyBuildsItsFunction) {
    // Traces for the less obvious rows: strategy 3 takes the linear mean 0.5 and adds (0.125 -
    // 0.5) * -3 / 6 = 0.1875. Strategy 4 is 1 + 2*2 + 3*4 = 17. Strategy 5 returns x itself beyond
    // 10. Strategy 6 without parameters uses the exponents 0 and 1, so 1 + 2*16 = 33. Strategy 9
    // damps the deviation 0.5 beyond 200 by exp(-0.01 * 10 * 10), giving 210 + 0.5/e. Strategy 10
    // is 3.5 + (2 - 4)/8 = 3.25.
    const StrategyCase cases[] = {
        {1, {0, 1, 2, 3}, {10, 20, 30, 40}, 0.5, 10, 1},
        {2, {0, 1, 2, 3}, {10, 20, 30, 40}, 0.5, 15, 1},
        {3, {0, 1, 2}, {0, 1, 0, 0, -3, 0}, 0.5, 0.6875, 1},
        {4, {0, 1}, {1, 2, 3}, 2, 17, 1},
        {5, {0, 10}, {1, 2}, 11, 11, 1},
        {6, {1, 100}, {1, 2}, 16, 33, 1},
        {7, {0, 1, 2}, {0, 10, 30}, 1.5, 20, 2},
        {8, {0, 1, 2}, {0, 1, 4}, 1.75, 3.25, 2},
        {9, {100, 200, 0.01}, {0.5, 1}, 210, 210.18393972058573, 1},
        {10, {0, 1, 2}, {1, 2, 5, 0, 2, 4}, 1.5, 3.25, 1},
        {11, {0, 1, 2}, {1, 1, 1, -3, 0, 0}, 0.5, 1, 1},
    };
    for (const auto& c : cases) {
        int status = 0;
        const CFunction f(c.strategy, c.x, c.y, status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(f.GetStatus(), 1);
        EXPECT_EQ(f.GetStrategyNumber(), c.strategy);
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(f.GetImplementation(), nullptr);
        EXPECT_EQ(f.GetImplementation()->GetType(), c.impType);
        EXPECT_NEAR(f(c.at, 1), c.value, 1e-12) << "strategy " << c.strategy;
    }
}

TEST(CFunction, DefaultObjectIsEmpty) {
    const CFunction f;
    EXPECT_EQ(f.GetStatus(), 1);
    EXPECT_EQ(f(3, 1), 0.0);
    // Both outputs start with values that the call must overwrite, so the checks below fail if an
    // empty object leaves them untouched.
    bool ok = true;
    double residual = 5;
    EXPECT_EQ(f.Inverse(1, 0, 2, ok, residual), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(residual, 0.0);
    EXPECT_EQ(f.Inverse(1, 1, 0, 2, ok, residual), 0.0);
}

TEST(CFunction, UnsupportedStrategyInConstructorSetsStatus2101) {
    // 0 and 12 are the direct neighbours of the supported range 1 to 11. The data is usable, so
    // the strategy number alone causes the error.
    for (unsigned int strategy : {0u, 12u}) {
        int status = 0;
        EXPECT_EQ(errorOf([&] { CFunction f(strategy, {0, 1}, {0, 1}, status); }), "Unsupported CFunction strategy.");
        // The constructor throws, so no object remains to be asked for its status; the reference
        // argument is the only way the code reaches the caller.
        EXPECT_EQ(status, 2101);
    }
}

TEST(CFunction, BadDataInConstructorSetsStatus2101) {
    int status = 0;
    EXPECT_EQ(errorOf([&] { CFunction f(1, {}, {1}, status); }), "not initialized correctly, MakeEmptyContainer");
    EXPECT_EQ(status, 2101);
    // Reset so that the second failure has to write 2101 itself instead of inheriting it from the
    // first.
    status = 0;
    // Three x values need 2 * 3 = 6 entries in y for this strategy, and only one is given.
    EXPECT_EQ(errorOf([&] { CFunction f(3, {0, 1, 2}, {1}, status); }),
              "not initialized correctly, 2*xValues.size() != yValues.size()");
    EXPECT_EQ(status, 2101);
}

// A failing Init does not fall back to the earlier function: the working strategy 2 object loses
// its implementation and behaves like a default object, except that its status is 2100. The
// constructor reports 2101 for the same cause.
TEST(CFunction, InitWithUnsupportedStrategyLeavesEmptyWith2100) {
    CFunction f;
    EXPECT_EQ(f.Init(2, {0, 1}, {0, 10}), 1);
    EXPECT_DOUBLE_EQ(f(0.5, 1), 5);
    EXPECT_EQ(errorOf([&] { f.Init(12, {0, 1}, {0, 10}); }), "Unsupported CFunction strategy.");
    EXPECT_EQ(f.GetStatus(), 2100);
    EXPECT_EQ(f.GetImplementation(), nullptr);
    EXPECT_EQ(f(0.5, 1), 0.0);
    bool ok = true;
    double residual = 1;
    EXPECT_EQ(f.Inverse(5, 0, 1, ok, residual), 0.0);
    EXPECT_FALSE(ok);
    // The failure is not final: a later valid Init brings the status back to 1.
    EXPECT_EQ(f.Init(2, {0, 1}, {0, 10}), 1);
    EXPECT_EQ(f.GetStatus(), 1);
}

// Unlike an unsupported strategy, rejected data leaves an implementation in place, but one without
// elements. Status stays 1 and the strategy number is that of the failed call, so neither getter
// reveals the state; it shows only when the object is evaluated or inverted, which raises.
TEST(CFunction, InitWithBadDataLeavesRejectedFunctionThatRaises) {
    CFunction f;
    EXPECT_EQ(f.Init(2, {0, 1}, {0, 10}), 1);
    EXPECT_EQ(errorOf([&] { f.Init(1, {}, {}); }), "not initialized correctly, MakeEmptyContainer");
    EXPECT_EQ(f.GetStatus(), 1);
    EXPECT_EQ(f.GetStrategyNumber(), 1u);
    EXPECT_NE(f.GetImplementation(), nullptr);
    bool ok = true;
    double residual = 0;
    // Written out instead of using errorOf, because this error is expected as
    // std::invalid_argument and not as a CFunctionError.
    try {
        f(0.5, 1);
        FAIL() << "evaluation of a rejected function returned";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "not initialized correctly, m_vFuncElems empty");
    }
    EXPECT_THROW(f.Inverse(5, 0, 1, ok, residual), std::invalid_argument);
}

// The function's own vectors may be handed to Init: they must still be there when the
// new implementation copies them.
TEST(CFunction, InitFromItsOwnCoefficientsReadsThemBeforeReplacingThem) {
    // At 1.5 the polynomial of strategy 4 gives 1.5 + 4 * 2.25 = 10.5, while the interpolating
    // strategies 2 and 7 give 1 + 0.5 * 3 = 2.5. Coefficients lost during the replacement would
    // therefore change the value or raise.
    for (const unsigned int strategy : {2u, 4u, 7u}) {
        SCOPED_TRACE(strategy);
        CFunction f;
        ASSERT_EQ(f.Init(strategy, {0, 1, 2}, {0, 1, 4}), 1);
        const double want = f(1.5, 1);
        ASSERT_EQ(f.GetImplementation()->GetCoefficients(), (std::vector<double>{0, 1, 4}));
        EXPECT_EQ(f.Init(strategy, {0, 1, 2}, f.GetImplementation()->GetCoefficients()), 1);
        // Exact equality is fair here, since the same input goes through the same arithmetic
        // twice.
        EXPECT_EQ(f(1.5, 1), want);
    }
}

// Every failure of building leaves as the plain error with the message only: no
// location and no stack trace of the first error travel with it.
TEST(CFunction, BuildErrorsArePlainErrorsWithTheMessageOnly) {
    // Each call builds its own object inside the lambda, so no row depends on the state another
    // row leaves behind.
    const struct {
        const char* what;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"constructor, strategy", [] { int s = 0; CFunction f(12, {0, 1}, {0, 1}, s); },
         "Unsupported CFunction strategy."},
        {"constructor, data", [] { int s = 0; CFunction f(1, {}, {}, s); },
         "not initialized correctly, MakeEmptyContainer"},
        {"Init, strategy", [] { CFunction f; f.Init(0, {0, 1}, {0, 1}); }, "Unsupported CFunction strategy."},
        {"Init, data", [] { CFunction f; f.Init(1, {}, {}); }, "not initialized correctly, MakeEmptyContainer"},
        {"Init with parameters, data", [] { CFunction f; f.Init(6, {}, {}, {0}); },
         "not initialized correctly, MakeEmptyContainer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Non-fatal on purpose of the loop: the remaining rows still run when one call fails
            // to raise.
            ADD_FAILURE() << "no error";
        } catch (const CFunctionError& e) {
            EXPECT_STREQ(c.text, e.what());
            // A cross-cast on the dynamic type: it would be non-null if the thrown object also had
            // boost::exception as a base, even though the handler sees it as a CFunctionError.
            EXPECT_EQ(nullptr, dynamic_cast<const boost::exception*>(&e));
        }
    }
}

TEST(CFunction, InitWithParametersReachesTheRealPowerKind) {
    CFunction f;
    // The four parameters are two fractions, 0/1 and 1/2, used as exponents. At 16 this gives 1 *
    // 16^0 + 2 * 16^0.5 = 9; without parameters the same data would give 33.
    EXPECT_EQ(f.Init(6, {1, 100}, {1, 2}, {0, 1, 1, 2}), 1);
    EXPECT_DOUBLE_EQ(f(16, 1), 9);
    EXPECT_EQ(f.GetImplementation()->GetParams(), (std::vector<int>{0, 1, 1, 2}));
}

TEST(CFunction, InverseWithAndWithoutStartValue) {
    int status = 0;
    // The function is x * x, so each expected inverse is a plain square root.
    const CFunction f(4, {0, 4}, {0, 0, 1}, status);
    bool ok = false;
    double residual = 1;
    EXPECT_NEAR(f.Inverse(2, 0, 4, ok, residual), 1.4142135623730951, 1e-12);
    EXPECT_TRUE(ok);
    EXPECT_LT(std::fabs(residual), 1e-6);
    // Without a sign change the start value comes back: the middle of the bracket.
    EXPECT_EQ(f.Inverse(100, 2, 6, ok, residual), 4);
    EXPECT_FALSE(ok);
    // The residual is the function at the returned point minus the wanted value. On the bracket
    // from 2 to 6 the function runs from 4 to 36 and never reaches 100, so the middle 4 is
    // returned with 16 - 100.
    EXPECT_EQ(residual, 16 - 100);
    // In this overload the start value is the second argument, ahead of the bracket, and replaces
    // the middle as the fallback result.
    EXPECT_EQ(f.Inverse(100, 3, 2, 6, ok, residual), 3);
    EXPECT_EQ(residual, 9 - 100);
    // 9 lies between 4 and 36, so the root 3 is found and not the start value 2.5.
    EXPECT_NEAR(f.Inverse(9, 2.5, 2, 6, ok, residual), 3, 1e-12);
    EXPECT_TRUE(ok);
}

TEST(CFunction, CopiesAreDeepAndOutliveTheSource) {
    int status = 0;
    for (unsigned int strategy : {2u, 8u}) {
        // Held on the heap so that it can be destroyed before the copies are used.
        auto source = std::make_unique<CFunction>(strategy, std::vector<double>{0, 1, 2, 3},
                                                  std::vector<double>{0, 1, 4, 9}, status);
        const double want = (*source)(1.25, 1);
        CFunction copy(*source);
        CFunction assigned;
        assigned = *source;
        // Distinct pointers rule out sharing. The evaluations after the reset then show that the
        // copies hold no reference into the destroyed source either.
        EXPECT_NE(copy.GetImplementation(), source->GetImplementation());
        source.reset();
        EXPECT_EQ(copy(1.25, 1), want);
        EXPECT_EQ(assigned(1.25, 1), want);
        EXPECT_EQ(copy.GetStrategyNumber(), strategy);
    }
    const CFunction empty;
    // Copying an object without an implementation must not dereference the null pointer.
    const CFunction emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetImplementation(), nullptr);
}

// Runs all 10 * 10 pairings of the sets through 11 strategies. A build may either succeed or raise
// a CFunctionError with status 2101; an error of another type is not caught and fails the test.
TEST(CFunction, HostileDataFailsCleanlyOrEvaluatesWithoutHanging) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> sets[] = {{}, {1}, {nan}, {nan, nan}, {3, 1}, {0, inf}, {-inf, inf, nan},
                                        {0, 0, 0}, {1, 2, 3, 4, 5}, {1e308, -1e308}};
    int built = 0;
    for (unsigned int strategy = 1; strategy <= 11; ++strategy) {
        for (const auto& x : sets) {
            for (const auto& y : sets) {
                int status = 0;
                try {
                    const CFunction f(strategy, x, y, status);
                    ++built;
                    bool ok = false;
                    double residual = 0;
                    // The results are discarded, since for such input only a normal return
                    // matters. These calls share the try block with the build, so a CFunctionError
                    // from them also fails the test: after a successful build the status is not
                    // 2101.
                    for (double at : {-1e300, -1.0, 0.0, 0.5, 2.0, 1e300, nan, inf}) {
                        f(at, 1);
                        f.Inverse(at, -10, 10, ok, residual);
                    }
                } catch (const CFunctionError&) {
                    EXPECT_EQ(status, 2101);
                }
            }
        }
    }
    // Guards against a run in which every build is refused and no evaluation takes place.
    EXPECT_GT(built, 0);
}

}}} // namespace mivo::math::(anonymous)
