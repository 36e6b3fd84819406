// Mass ranges: the interface's refusing defaults, the monotonic range of a
// polynomial in the square root of a shifted mass, and the narrowing of an
// interval to ends that convert, on a test model that fails where told.
#include "calibration-core/transformation/MonotonicRange.h"

#include "tests/support/ErrorText.h"
#include "tests/support/TemplateTestTransformator.h"

#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;

const double inf = std::numeric_limits<double>::infinity();

vigra::Polynomial<double> poly(const std::vector<double>& c) {
    return vigra::Polynomial<double>(c.begin(), static_cast<unsigned int>(c.size() - 1));
}

TEST(MonotonicRangeTest, InterfaceDefaultsRefuseWithTheirTexts) {
    const auto t = boost::make_shared<test::LinearTestTransformator>(
        boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(0, 1),
        boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(0, 1));
    const ICalibrationTransformator& i = *t;
    EXPECT_EQ(test::errorTextOf<std::runtime_error>([&] { i.monotonicMassRange(100); }),
              "monotonicMassRange() not yet implemented for this particular transformator.");
    EXPECT_EQ(test::errorTextOf<std::runtime_error>([&] { i.usableMassRange(1, 2); }),
              "usableMassRange() not yet implemented for this particular transformator.");
}

TEST(MonotonicRangeTest, ShiftedSquareRootRangeOfAPolynomial) {
    const struct {
        const char* name;
        std::vector<double> p;
        double m, m0;
        double lower, upper;
    } cases[] = {
        {"first order: whole axis, lower end -m0", {1, 2}, 100, 5, -5, inf},
        {"first order without shift", {1, 2}, 100, 0, 0, inf},
        {"m + m0 = 0 gives s0 = 0 and proceeds", {0, 1}, -5, 5, -5, inf},
        // p' = -(x + 2)(x - 3): x range (-2, 3), the lower end clamped to 0.
        {"lower x end -2 clamped to 0", {0, 6, 0.5, -1.0 / 3}, 1, 0, 0, 9},
        {"clamped end with shift", {0, 6, 0.5, -1.0 / 3}, 0.5, 0.5, -0.5, 8.5},
        // p' = -(x - 2)(x - 5): x range (2, 5).
        {"both ends finite", {0, -10, 3.5, -1.0 / 3}, 9, 0, 4, 25},
    };
    for (const auto& c : cases) {
        const auto r = monotonicPolyShiftedSqrtRange(poly(c.p), c.m, c.m0);
        EXPECT_DOUBLE_EQ(r.first, c.lower) << c.name;
        if (std::isinf(c.upper))
            EXPECT_EQ(r.second, c.upper) << c.name;
        else
            EXPECT_DOUBLE_EQ(r.second, c.upper) << c.name;
    }
}

TEST(MonotonicRangeTest, ShiftedSquareRootRangeRefusesNegativeShiftedMassAndPassesPolynomialErrors) {
    EXPECT_EQ(test::errorTextOf<std::runtime_error>([] { monotonicPolyShiftedSqrtRange(poly({0, 1}), -1e-12, 0); }),
              "Mass->time mapping not defined for specified value of 'm0'");
    EXPECT_EQ(test::errorTextOf<std::runtime_error>([] { monotonicPolyShiftedSqrtRange(poly({0, 1}), 5, -6); }),
              "Mass->time mapping not defined for specified value of 'm0'");
    EXPECT_EQ(test::errorTextOf<std::runtime_error>([] { monotonicPolyShiftedSqrtRange(poly({0, -1}), 4, 0); }),
              "Polynomial not strictly monotonously increasing at x0.");
}

// raw = mass; conversions fail below failBelow and above failAbove.
class NarrowingTest : public ::testing::Test {
protected:
    NarrowingTest()
        : model_(boost::make_shared<test::LinearTestTransformator>(
              boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(0, 1),
              boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(0, 1))) {
        model_->rawMassPolicy().calls = &calls_;
    }
    void failOutside(double below, double above) {
        model_->rawMassPolicy().failBelow = below;
        model_->rawMassPolicy().failAbove = above;
    }
    std::pair<double, double> narrow(double lo, double hi) {
        calls_ = 0;
        return narrowToConvertibleRange(*model_, std::make_pair(lo, hi));
    }

    boost::shared_ptr<test::LinearTestTransformator> model_;
    std::int64_t calls_ = 0;
};

// The plain walk the narrowing follows: each point tested in turn.
double walkUp(double x, double stop, double convertsFrom) {
    while (x != stop && x < convertsFrom) {
        x = x + std::max(0.1, std::fabs(x) * 1e-5);
        if (x > stop)
            x = stop;
    }
    return x;
}
double walkDown(double x, double stop, double convertsUpTo) {
    while (x != stop && x > convertsUpTo) {
        x = x - std::max(0.1, std::fabs(x) * 1e-5);
        if (!(x > stop))
            x = stop;
    }
    return x;
}

TEST_F(NarrowingTest, ConversionTestFailsWhereEitherDirectionThrows) {
    failOutside(0, 10);
    EXPECT_FALSE(conversionThrowsAt(*model_, 5));
    EXPECT_TRUE(conversionThrowsAt(*model_, -1));
    EXPECT_TRUE(conversionThrowsAt(*model_, 11));
}

TEST_F(NarrowingTest, EqualEndsAreReturnedWithoutAConversion) {
    failOutside(inf, -inf);  // fails everywhere
    EXPECT_EQ(narrow(5, 5), std::make_pair(5.0, 5.0));
    EXPECT_EQ(calls_, 0);
}

TEST_F(NarrowingTest, ConvertibleEndsStayAfterOneTestEach) {
    EXPECT_EQ(narrow(1, 10), std::make_pair(1.0, 10.0));
    EXPECT_EQ(calls_, 2);
    // Only failing ends are pulled in: an infinite end that converts stays infinite.
    EXPECT_EQ(narrow(-inf, inf), std::make_pair(-inf, inf));
}

TEST_F(NarrowingTest, EachFailingEndWalksInwardToTheFirstConvertiblePoint) {
    const struct {
        double below, above, lo, hi;
    } cases[] = {
        {0, inf, -3.05, 100},    // absolute steps up
        {-inf, 50, 0, 50.55},    // absolute steps down
        {2, 7, 1.01, 7.9},       // both ends
        {20000, inf, 19000, 1e9}, // relative steps: 1e-5 of the magnitude
        {-inf, 1e6, 0, 1e6 * 1.5}, // relative steps down, beyond the linear phase
        {-1e6 + 50000, inf, -1e6, 0},
    };
    for (const auto& c : cases) {
        failOutside(c.below, c.above);
        const auto r = narrow(c.lo, c.hi);
        const double lo = c.lo < c.below ? walkUp(c.lo, c.hi, c.below) : c.lo;
        const double hi = c.hi > c.above ? walkDown(c.hi, lo, c.above) : c.hi;
        EXPECT_EQ(r.first, lo) << c.below << " " << c.above;
        EXPECT_EQ(r.second, hi) << c.below << " " << c.above;
        EXPECT_LT(calls_, 1000 + 200) << c.below << " " << c.above;
    }
}

TEST_F(NarrowingTest, EverywhereFailingIntervalCollapsesOntoItsUpperEnd) {
    failOutside(inf, -inf);
    const auto r = narrow(0, 1);
    EXPECT_EQ(r, std::make_pair(1.0, 1.0));
    // Lower end: 0 and the ten sums of 0.1 that stay below 1 (the tenth is
    // 0.9999999999999999), each tested once in the walk (0 also before it),
    // then the upper end once.
    EXPECT_EQ(calls_, 1 + 11 + 1);
}

TEST_F(NarrowingTest, InfiniteFailingEndStartsFromTheLargestDouble) {
    failOutside(0, 1e300);
    const auto r = narrow(-inf, 3000);
    EXPECT_GE(r.first, 0);
    EXPECT_LT(r.first, 0.1);
    EXPECT_EQ(r.second, 3000);
    EXPECT_LT(calls_, 1200);
    const auto up = narrow(10, inf);
    EXPECT_EQ(up.first, 10);
    EXPECT_LE(up.second, 1e300);
    EXPECT_GT(up.second, 1e300 * (1 - 1e-5));
    EXPECT_LT(calls_, 1200);
}

TEST_F(NarrowingTest, NanEndsAreLeftAlone) {
    failOutside(inf, -inf);
    const double nan = std::nan("");
    const auto a = narrow(nan, 5);
    EXPECT_TRUE(std::isnan(a.first));
    EXPECT_EQ(a.second, 5);
    const auto b = narrow(1, nan);
    EXPECT_EQ(b.first, 1);
    EXPECT_TRUE(std::isnan(b.second));
    EXPECT_EQ(calls_, 0);
}

} // namespace
