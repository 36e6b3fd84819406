// Tests of the companion-matrix roots and the monotonic range: exact zero imaginary
// parts of real roots, the error texts, a non-finite companion matrix, and the ranges
// around points of cubic, linear, constant and root-free polynomials.
#include "math-base/MonotonicPolyRange.h"
#include "math-base/PolynomialRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace mivo { namespace math { namespace {

// The tests pass coefficients from the constant term upwards, so {-1, 0, 1} is x^2 - 1.
// polynomialRoots takes their count and array and replaces the contents of the caller's vector
// with the roots, while monotonicPolyRange takes a polynomial and a point and returns the lower
// and upper bound of the increasing stretch around it. Both report failure by exceptions, which
// errorOf turns into text for comparison.
const double kInf = std::numeric_limits<double>::infinity();

// The expected type E has to be caught first, since the general handler would take it too. A
// different standard exception gives a prefixed text, so it fails the comparison even if its
// message is the right one.
template <class E, class F>
std::string errorOf(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong type: ") + e.what();
    }
    return "no error";
}

vigra::Polynomial<double> poly(const std::vector<double>& c) {
    // The order is one less than the number of coefficients, so the vector must not be empty.
    return vigra::Polynomial<double>(c.begin(), static_cast<unsigned int>(c.size() - 1));
}

TEST(PolynomialRoots, RealRootsHaveImaginaryPartExactlyZero) {
    const double c[] = {-1, 0, 1};
    // Three wrong entries go in to show that old contents are overwritten and the vector shrinks
    // to the two roots.
    std::vector<std::complex<double>> roots{{9, 9}, {9, 9}, {9, 9}};
    polynomialRoots(3, c, roots);
    ASSERT_EQ(roots.size(), 2u);
    // The roots come in no fixed order, so their real parts are sorted before they are compared.
    std::vector<double> re{roots[0].real(), roots[1].real()};
    std::sort(re.begin(), re.end());
    EXPECT_NEAR(re[0], -1, 1e-14);
    EXPECT_NEAR(re[1], 1, 1e-14);
    // The comparison is exact because callers can then pick out real roots without a tolerance.
    EXPECT_EQ(roots[0].imag(), 0.0);
    EXPECT_EQ(roots[1].imag(), 0.0);
}

TEST(PolynomialRoots, ComplexPairAndLinearCase) {
    const double c[] = {1, 0, 1}; // x^2 + 1
    std::vector<std::complex<double>> roots;
    polynomialRoots(3, c, roots);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_NEAR(std::fabs(roots[0].imag()), 1, 1e-14);
    EXPECT_EQ(roots[0].imag(), -roots[1].imag());
    // 6 - 2x has the single root 3. The vector still holds the complex pair and has to be reduced
    // to one entry.
    const double linear[] = {6, -2};
    polynomialRoots(2, linear, roots);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], std::complex<double>(3, 0));
}

TEST(PolynomialRoots, ErrorsCarryTheirTexts) {
    std::vector<std::complex<double>> roots;
    const double one[] = {1};
    EXPECT_EQ(errorOf<std::out_of_range>([&] { polynomialRoots(1, one, roots); }), "Too few coefficients.");
    EXPECT_EQ(errorOf<std::out_of_range>([&] { polynomialRoots(0, nullptr, roots); }), "Too few coefficients.");
    const double zeroTop[] = {1, 2, 0};
    EXPECT_EQ(errorOf<std::runtime_error>([&] { polynomialRoots(3, zeroTop, roots); }),
              "Highest-order coefficient must not be zero.");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last row is finite, but dividing by its tiny top coefficient overflows: 1 / 1e-320 is
    // about 1e320, above the largest double of about 1.8e308. A NaN on top is not equal to zero,
    // so it gets past the zero check and fails here instead.
    const double nonFinite[][3] = {{nan, 0, 1}, {1, kInf, 1}, {1, 0, nan}, {1, 0, 1e-320}};
    for (const auto& c : nonFinite)
        EXPECT_EQ(errorOf<std::runtime_error>([&] { polynomialRoots(3, c, roots); }), "DGEEV failed.");
}

TEST(PolynomialRoots, ReentrantOnSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    // Thread t solves x^2 - (t + 1)^2, so for t = 2 the larger root of x^2 - 9 must be 3.
    // Different polynomials make results mixed up between threads visible.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &good] {
            const double c[] = {-(t + 1.0) * (t + 1.0), 0, 1};
            std::vector<std::complex<double>> roots;
            for (int i = 0; i < 200; ++i) {
                polynomialRoots(3, c, roots);
                // Each thread counts in its own element, so no lock is needed.
                good[t] += std::fabs(std::max(roots[0].real(), roots[1].real()) - (t + 1)) < 1e-12;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good, std::vector<int>(4, 200));
}

// The coefficients start with the constant term, and an infinite bound means that no root of the
// derivative lies on that side of x0.
struct RangeCase {
    std::vector<double> coefficients;
    double x0, lower, upper;
};

TEST(MonotonicPolyRange, RangesAroundPoints) {
    // x^3 - 3x has the derivative 3x^2 - 3 with roots -1 and 1, so from 2 the range runs from 1 to
    // infinity, and from -2 it runs from minus infinity to -1.
    const RangeCase cases[] = {
        {{0, -3, 0, 1}, 2, 1, kInf},
        {{0, -3, 0, 1}, -2, -kInf, -1},
        {{5, 2}, 100, -kInf, kInf},
        {{0, 1, 0, 1}, 0, -kInf, kInf},
        {{0, 1, 0, 1, 0}, 0, -kInf, kInf}, // zero top coefficient dropped
        {{0, 0, -1.5, 1}, 2, 1, kInf},      // f' = 3x^2 - 3x: roots 0 and 1
        {{0, 0, -1.5, 1}, -1, -kInf, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x0);
        const auto r = monotonicPolyRange(poly(c.coefficients), c.x0);
        for (const auto& [got, want] : {std::pair{r.first, c.lower}, std::pair{r.second, c.upper}}) {
            // The difference of two equal infinities is NaN, which no tolerance accepts, so
            // infinite bounds are compared for equality.
            if (std::isinf(want)) {
                EXPECT_EQ(got, want);
            } else {
                EXPECT_NEAR(got, want, 1e-12);
            }
        }
    }
}

TEST(MonotonicPolyRange, NotIncreasingAtPointRaises) {
    const std::string text = "Polynomial not strictly monotonously increasing at x0.";
    // A derivative of zero is refused like a negative one, since the increase has to be strict.
    EXPECT_EQ(errorOf<std::runtime_error>([] { monotonicPolyRange(poly({4}), 1); }), text);
    EXPECT_EQ(errorOf<std::runtime_error>([] { monotonicPolyRange(poly({0, -3, 0, 1}), 0); }), text);
    EXPECT_EQ(errorOf<std::runtime_error>([] { monotonicPolyRange(poly({0, -1}), 0); }), text);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The derivative at 0.5 is NaN, for which every ordering comparison is false. It must count as
    // not increasing and must not slip through.
    EXPECT_EQ(errorOf<std::runtime_error>([&] { monotonicPolyRange(poly({0, 1, nan}), 0.5); }), text);
}

}}} // namespace mivo::math::(anonymous)
