// Tests of the fixed-element functions: linear bars with their tolerance, the multilevel
// Haar representation with its level tables and mirror extension, the caller-sized batch,
// copies, deterministic values on shared bar ends, and evaluation from many threads while
// other functions are created and destroyed.
#include "math-functions/cfunction/CFixedElementFunction.h"
#include "tests/math-functions/FunctionTestUtil.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

namespace mivo { namespace math { namespace {

// The tests build linear and Haar functions from points x and y, evaluate them at single positions
// or in a batch, and compare the values with ones worked out by hand or taken from a reference
// evaluation. Evaluation keeps hints about the bars used last, so several tests check that neither
// earlier calls nor other threads change a result. Those comparisons are exact, whereas values
// worked out by hand are compared with a tolerance.
const auto build = &test::build<CFixedElementFunction>;

struct Sample {
    double x, value;
};

TEST(CFixedElementFunction, LinearBars) {
    const auto f = build(CFuncBaseElem::LINEAR_1D, {0, 1, 2}, {0, 10, 30});
    // Outside the bars the value is 0, but the last bar still applies just beyond its end: with
    // slope 20, the position 2 + 5e-9 gives 30 + 20 * 5e-9 = 30.0000001.
    const Sample samples[] = {{0.5, 5}, {1.5, 20}, {2, 30}, {2.5, 0}, {-1, 0}, {2 + 5e-9, 30.0000001}, {1, 10}};
    for (const auto& s : samples)
        EXPECT_NEAR((*f)(s.x, 1), s.value, 1e-12) << s.x;
    EXPECT_EQ(f->GetLevels(), 1);
    EXPECT_EQ(f->GetType(), CFunctionImp::FIXED_ELEMENT_FUNCTION);
    std::vector<double> x;
    f->GetXValues(x);
    EXPECT_EQ(x, (std::vector<double>{0, 1, 2}));
}

struct HaarCase {
    std::vector<double> x, y;
    int levels;
    std::vector<unsigned int> levelStart;
    std::vector<Sample> samples;
};

TEST(CFixedElementFunction, HaarLevelsAndValues) {
    // Each half of a bar has the mean of the straight line over it: between (1, 1) and (2, 4) the
    // halves give 1.75 and 3.25. A position on the middle or the end belongs to the part on its
    // left. Three bars are mirrored to four, so behind x = 3 the values fall from 9 back to 4,
    // which gives 7.75 at 3.25 and 5.25 at 3.75.
    const HaarCase cases[] = {
        {{0, 1}, {0, 1}, 2, {0, 1}, {{0.25, 0.25}, {0.5, 0.25}, {0.75, 0.75}, {1, 0.75}, {1.5, 0}}},
        {{0, 1, 2}, {0, 1, 4}, 3, {0, 1, 3}, {{0.25, 0.25}, {0.75, 0.75}, {1.25, 1.75}, {1.75, 3.25}}},
        {{0, 1, 2, 3}, {0, 1, 4, 9}, 4, {0, 1, 3, 7}, {{3.25, 7.75}, {3.75, 5.25}, {0.25, 0.25}, {2.75, 7.75}}},
    };
    for (const auto& c : cases) {
        const auto f = build(CFuncBaseElem::HAAR_1D, c.x, c.y);
        EXPECT_EQ(f->GetLevels(), c.levels);
        EXPECT_EQ(f->GetLevelStart(), c.levelStart);
        // Four levels give 2^3 = 8 elements.
        EXPECT_EQ(f->GetFuncElemCount(), 1u << (c.levels - 1));
        for (const auto& s : c.samples)
            EXPECT_NEAR((*f)(s.x, 1), s.value, 1e-12) << "n " << c.x.size() << " at " << s.x;
    }
    const auto extended = build(CFuncBaseElem::HAAR_1D, {0, 1, 2, 3}, {0, 1, 4, 9});
    std::vector<double> x;
    extended->GetXValues(x);
    // The added end at 4 belongs to the mirrored bar that brings the number of bars to a power of
    // two.
    EXPECT_EQ(x, (std::vector<double>{0, 1, 2, 3, 4}));
}

TEST(CFixedElementFunction, SharedBarEndsGiveTheSameValueWhateverTheHistory) {
    const auto f = build(CFuncBaseElem::HAAR_1D, {0, 1, 2, 3, 4}, {0, 1, 4, 9, 16});
    // A new clone for each call gives a reference value that does not depend on the calls made on
    // f itself.
    const auto fresh = [&](double x) { return (*f->Clone())(x, 1); };
    // At a shared end the choice of bar matters: left of 1 the value is 0.75 and right of it 1.75.
    // The last two positions lie within the tolerance around an end, where both bars could claim
    // them.
    for (double x : {1.0, 2.0, 3.0, 1.0 + 5e-9, 2.0 - 5e-9}) {
        const double want = fresh(x);
        (*f)(3.9, 1); // leave the hints on the last bars
        EXPECT_EQ((*f)(x, 1), want) << x;
        (*f)(0.1, 1);
        EXPECT_EQ((*f)(x, 1), want) << x;
    }
}

TEST(CFixedElementFunction, BatchWritesOnlyTheCallersSize) {
    const auto f = build(CFuncBaseElem::LINEAR_1D, {0, 1, 2}, {0, 10, 30});
    // The size of y sets how many values are computed, so the last two of the five positions are
    // ignored and y does not grow. The -7 would remain in any slot left unwritten.
    std::vector<double> y(3, -7);
    (*f)({0.5, 1.5, 2, 0.25, 0.75}, y);
    EXPECT_EQ(y, (std::vector<double>{5, 20, 30}));
}

TEST(CFixedElementFunction, UnusableDataIsRejectedOrEmpty) {
    EXPECT_THROW(build(CFuncBaseElem::HAAR_1D, {1}, {1}), std::invalid_argument);
    EXPECT_THROW(build(CFuncBaseElem::HAAR_1D, {0, 1, 2}, {0, 1}), std::invalid_argument);
    EXPECT_THROW(build(CFuncBaseElem::LINEAR_1D, {0, 1, 2}, {0}), std::invalid_argument);
    // A single point spans no bar. The linear form accepts it and is 0 even at the point itself,
    // while the Haar form throws.
    const auto single = build(CFuncBaseElem::LINEAR_1D, {1}, {5});
    EXPECT_EQ((*single)(1, 1), 0.0);
    EXPECT_EQ(single->GetFuncElemCount(), 0u);
}

TEST(CFixedElementFunction, CopyEvaluatesAlikeOnAnyThreadAfterSourceIsGone) {
    auto f = build(CFuncBaseElem::HAAR_1D, {0, 1, 2, 3}, {0, 1, 4, 9});
    std::vector<double> xs, want;
    for (int i = 0; i < 400; ++i)
        xs.push_back(i * 0.01);
    for (double x : xs)
        want.push_back((*f)(x, 1));
    auto copy = f->Clone();
    // The source is destroyed before the copy is used, so a copy that still relied on the source's
    // data would fail here.
    f.reset();
    int mismatches = 0;
#pragma omp parallel for num_threads(4) reduction(+ : mismatches)
    // Four threads share the one copy. Each counts its own mismatches, and the reduction adds them
    // up after the loop.
    for (int i = 0; i < 400; ++i)
        if ((*copy)(xs[i], 1) != want[i])
            ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

TEST(CFixedElementFunction, EightThreadsEvaluateWhileOthersAreCreatedAndDestroyed) {
    std::vector<double> x, y;
    // 33 points make 32 bars, a power of two, so the Haar form needs no mirrored bars here.
    for (int i = 0; i < 33; ++i) {
        x.push_back(i);
        y.push_back(std::sin(0.3 * i));
    }
    const auto haar = build(CFuncBaseElem::HAAR_1D, x, y);
    const auto bars = build(CFuncBaseElem::LINEAR_1D, x, y);
    std::vector<double> xs, wantHaar, wantBars;
    // The positions run from -0.5 to just below 33.5 in scattered order, so they pass both ends of
    // the data and jump between distant bars.
    for (int i = 0; i < 5000; ++i)
        xs.push_back(std::fmod(i * 7.31, 34.0) - 0.5);
    for (double v : xs) {
        wantHaar.push_back((*haar->Clone())(v, 1));
        wantBars.push_back((*bars)(v, 1));
    }
    // Mismatches are counted in the threads and checked once after the parallel region.
    long mismatches = 0;
#pragma omp parallel num_threads(8) reduction(+ : mismatches)
    {
        const int t = omp_get_thread_num();
        for (int round = 0; round < 40; ++round) {
            // Threads with an even number also create and destroy functions of 2 to 21 points,
            // while all eight keep evaluating the two shared ones.
            if (t % 2 == 0) {
                // Build, use and drop functions of varying size on this thread.
                const int n = 2 + (round * 5 + t) % 20;
                std::vector<double> ox(x.begin(), x.begin() + n), oy(y.begin(), y.begin() + n);
                auto own = build(round % 2 ? CFuncBaseElem::HAAR_1D : CFuncBaseElem::LINEAR_1D, ox, oy);
                for (int i = 0; i < 50; ++i)
                    (*own)(ox[n - 1] - i * 0.37, 1);
            }
            for (int j = 0; j < 125; ++j) {
                // Forty rounds of 125 positions cover all 5000 once per thread. The offset of 613
                // per thread makes the threads work on different bars at the same time.
                const std::size_t i = static_cast<std::size_t>(round * 125 + j + t * 613) % xs.size();
                if ((*haar)(xs[i], 1) != wantHaar[i] || (*bars)(xs[i], 1) != wantBars[i])
                    ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}}} // namespace mivo::math::(anonymous)
