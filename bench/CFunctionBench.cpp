// Throughput of function objects as the calibration batch loops use them: evaluation and
// inversion of a spline-based and a polynomial-based function over 10^6 points, on one
// thread and on all threads, with the all-thread speedup set against its ceiling (the
// thread count).
#include "math-functions/cfunction/CFunction.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

namespace {

using mivo::math::CFunction;

constexpr int kPoints = 1000000;

CFunction splineFunction() {
    // An Akima curve through a smooth, increasing table.
    std::vector<double> x, y, slopes;
    for (int i = 0; i <= 400; ++i) {
        const double t = i * 2.5;
        x.push_back(t);
        y.push_back(t + 5 * std::sin(t * 0.01));
        slopes.push_back(1 + 0.05 * std::cos(t * 0.01));
    }
    y.insert(y.end(), slopes.begin(), slopes.end());
    int status = 0;
    return CFunction(CFunction::AKIMA, x, y, status);
}

CFunction polynomialFunction() {
    // A high-precision correction polynomial, range [100, 900], damping 0.01.
    int status = 0;
    return CFunction(CFunction::POLYNOM_HPC_EXT, {100, 900, 0.01}, {0.2, 1.0005, -1e-7, 2e-11}, status);
}

std::vector<double> points(double lo, double hi) {
    std::vector<double> v(kPoints);
    for (int i = 0; i < kPoints; ++i)
        v[i] = lo + (hi - lo) * i / kPoints;
    return v;
}

// Evaluates (inverse = false) or inverts every point with the given team size; returns the
// checksum so the work is not optimised away.
double pass(const CFunction& f, const std::vector<double>& in, std::vector<double>& out, bool inverse,
            int threads) {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
    for (int i = 0; i < kPoints; ++i) {
        if (inverse) {
            bool ok = false;
            double residual = 0;
            out[i] = f.Inverse(in[i], in[i] - 20, in[i] + 20, ok, residual);
        } else {
            out[i] = f(in[i], 1);
        }
    }
    return out[kPoints / 2];
}

void run(benchmark::State& state, const CFunction& f, const std::vector<double>& in, bool inverse) {
    const int threads = state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
    std::vector<double> out(kPoints);
    for (auto _ : state)
        benchmark::DoNotOptimize(pass(f, in, out, inverse, threads));
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["threads"] = threads;
}

void BM_SplineEvaluate(benchmark::State& state) {
    static const CFunction f = splineFunction();
    static const auto in = points(0, 1000);
    run(state, f, in, false);
}
void BM_SplineInverse(benchmark::State& state) {
    static const CFunction f = splineFunction();
    static const auto in = points(30, 970);
    run(state, f, in, true);
}
void BM_PolynomialEvaluate(benchmark::State& state) {
    static const CFunction f = polynomialFunction();
    static const auto in = points(0, 1000);
    run(state, f, in, false);
}
void BM_PolynomialInverse(benchmark::State& state) {
    static const CFunction f = polynomialFunction();
    static const auto in = points(30, 970);
    run(state, f, in, true);
}

// Single-thread and all-thread rates in one run, with the speedup and its ceiling.
void BM_SplineEvaluateSpeedup(benchmark::State& state) {
    static const CFunction f = splineFunction();
    static const auto in = points(0, 1000);
    std::vector<double> out(kPoints);
    const int all = omp_get_max_threads();
    double single = 0, parallel = 0;
    for (auto _ : state) {
        const double t0 = omp_get_wtime();
        benchmark::DoNotOptimize(pass(f, in, out, false, 1));
        const double t1 = omp_get_wtime();
        benchmark::DoNotOptimize(pass(f, in, out, false, all));
        const double t2 = omp_get_wtime();
        single += t1 - t0;
        parallel += t2 - t1;
    }
    state.counters["single_per_s"] = state.iterations() * kPoints / single;
    state.counters["all_per_s"] = state.iterations() * kPoints / parallel;
    state.counters["speedup"] = single / parallel;
    state.counters["ceiling"] = all;
}

BENCHMARK(BM_SplineEvaluate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplineInverse)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolynomialEvaluate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolynomialInverse)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplineEvaluateSpeedup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
