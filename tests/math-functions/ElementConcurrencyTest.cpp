// Tests that shared function elements evaluate identically from many OpenMP threads at
// once, and that objects created and destroyed meanwhile never meet another object's
// per-thread search hint.
#include "math-functions/cfunction/CSpec1dElementFunction.h"
#include "tests/math-functions/FunctionTestUtil.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>

namespace mivo { namespace math { namespace {

using test::build;

// Deterministic pseudo-random values in [lo, hi).
std::vector<double> samples(std::size_t n, double lo, double hi) {
    std::vector<double> v(n);
    // The fixed seed gives the same sequence on each run, so a mismatch can be reproduced. The
    // multiplication below relies on unsigned 64-bit wraparound.
    std::uint64_t s = 12345;
    for (auto& x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 53 bits, which a double holds exactly; dividing by 2^53 scales
        // them to [0, 1) before they are stretched to the interval.
        x = lo + (hi - lo) * static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    return v;
}

std::vector<std::unique_ptr<CSpec1dElementFunction>> sharedObjects() {
    std::vector<double> knots, values, akima;
    for (int i = 0; i <= 200; ++i) {
        knots.push_back(i * 0.5);
        values.push_back(std::sin(i * 0.1));
    }
    // The Akima object gets a value table twice as long as its knot table: the 201 sine values
    // first, then 201 cosine entries.
    akima = values;
    for (int i = 0; i <= 200; ++i)
        akima.push_back(0.1 * std::cos(i * 0.1));
    std::vector<std::unique_ptr<CSpec1dElementFunction>> objects;
    objects.push_back(build(CFuncBaseElem::SPEC1D_LINEAR, knots, values));
    objects.push_back(build(CFuncBaseElem::SPEC1D_CONST, knots, values));
    objects.push_back(build(CFuncBaseElem::SPEC1D_AKIMA, knots, akima));
    objects.push_back(build(CFuncBaseElem::SPEC1D_INT_POLYNOM_HPC_EXT, {10, 90, 0.01}, {0.5, 1, 1e-4}));
    return objects;
}

TEST(ElementConcurrency, EightThreadsInterleavedEqualSingleThread) {
    const auto objects = sharedObjects();
    // The knots run from 0 to 100, so samples between -5 and 105 also reach past both ends of the
    // tables.
    const auto xs = samples(100000, -5, 105);
    std::vector<std::vector<double>> expected(objects.size(), std::vector<double>(xs.size()));
    // The reference values are computed before any parallel region starts, by the same calls the
    // threads make later, which is why the comparison can be exact.
    for (std::size_t o = 0; o < objects.size(); ++o)
        for (std::size_t i = 0; i < xs.size(); ++i)
            expected[o][i] = (*objects[o])(xs[i], 1);

    const long total = static_cast<long>(xs.size() * objects.size());
    // Each thread counts in its own copy and the reduction adds them up, so no test assertion has
    // to run inside the loop.
    long mismatches = 0;
#pragma omp parallel for num_threads(8) schedule(dynamic, 97) reduction(+ : mismatches)
    for (long k = 0; k < total; ++k) {
        // Consecutive k switch object and jump 7919 samples: k = 1 takes object 1 at sample 7919,
        // k = 2 object 2 at sample 15838. A search position left by one call is therefore a poor
        // guess for the next.
        const std::size_t o = static_cast<std::size_t>(k) % objects.size();
        const std::size_t i = (static_cast<std::size_t>(k) * 7919) % xs.size();
        const double v = (*objects[o])(xs[i], 1);
        const double d = objects[o]->Derivative(xs[i], 1);
        if (v != expected[o][i] || std::isnan(d))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ElementConcurrency, ObjectsCreatedAndDestroyedWhileOthersEvaluate) {
    const auto objects = sharedObjects();
    const auto xs = samples(20000, -5, 105);
    std::vector<double> expected(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        expected[i] = (*objects[0])(xs[i], 1);

    long mismatches = 0;
#pragma omp parallel num_threads(8) reduction(+ : mismatches)
    {
        const int t = omp_get_thread_num();
        for (int round = 0; round < 200; ++round) {
            // Every thread builds, walks and drops a table of its own size, then evaluates
            // the shared one; a hint left by a longer table would point past a shorter one.
            const int n = 2 + (round * 37 + t * 11) % 150;
            // Table sizes lie between 2 and 151 and jump between rounds: thread 0 builds 150 knots
            // in round 4 and 37 in round 5.
            std::vector<double> x(n), y(n);
            for (int i = 0; i < n; ++i) {
                x[i] = i;
                y[i] = 2.0 * i;
            }
            auto own = build(round % 2 ? CFuncBaseElem::SPEC1D_LINEAR : CFuncBaseElem::SPEC1D_CONST, x, y);
            // The walk starts a quarter past the last knot and goes down in steps of 7, so the
            // first lookup is beyond the table's end.
            for (int i = 0; i < n; i += 7) {
                const double at = n - 1 - i + 0.25;
                // Odd rounds expect interpolation held at the last value, even rounds the value of
                // the knot to the left. With n = 39, linear expects 76 at 38.25 and 62.5 at 31.25,
                // where the step function would give 62.
                const double want = round % 2 ? (at >= n - 1 ? 2.0 * (n - 1) : 2.0 * at) : 2.0 * std::floor(at);
                if (std::fabs((*own)(at, 1) - want) > 1e-9)
                    ++mismatches;
            }
            // The private object must be gone before the shared one is evaluated, so that the
            // lookups below directly follow a destruction on the same thread.
            own.reset();
            for (int j = 0; j < 100; ++j) {
                // Threads start 1000 samples apart and advance by 100 a round; the modulo wraps
                // the highest indices, such as 26999 to 6999.
                const std::size_t i = static_cast<std::size_t>(round * 100 + j + t * 1000) % xs.size();
                if ((*objects[0])(xs[i], 1) != expected[i])
                    ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}}} // namespace mivo::math::(anonymous)
