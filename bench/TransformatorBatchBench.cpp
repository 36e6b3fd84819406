// Batch conversion of index ranges to m/z through the transformator template,
// for a cheap and a costly test model, against a plain loop of the same formula
// (the ceiling) on 1, 2, 4 and 8 threads: values per second, ratio to the
// ceiling, scaling over one thread, and whether every team size gives the same
// bits. A second family tries chunk sizes of the dynamic schedule.
#include "tests/support/TemplateTestTransformator.h"

#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;

const int kTeams[] = {1, 2, 4, 8};

template <class Model>
boost::shared_ptr<Model> makeModel() {
    return boost::make_shared<Model>(boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(-3.5, 1.7),
                                     boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(12.25, 0.37));
}

// The ceiling: the model's two formulas written out in a statically scheduled loop.
template <class RM>
void plainLoop(const RM& rm, const Transformation::RILinear& ri, int n, double* out, int threads) {
    if (threads == 1) {
        for (int i = 0; i < n; ++i)
            out[i] = rm.RawToMass((i + ri.indexOffset) * ri.rawDelta + ri.rawOffset);
        return;
    }
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int i = 0; i < n; ++i)
        out[i] = rm.RawToMass((i + ri.indexOffset) * ri.rawDelta + ri.rawOffset);
}

// Seconds of the fastest call of f among at least five made within about 100 ms:
// on a shared machine one descheduled thread stalls a whole team for a time
// slice, which a mean would report as the loop's cost.
template <class F>
double secondsPerCall(const F& f) {
    f();  // warm-up: pages and the thread team
    int calls = 0;
    double best = 1e300;
    const double start = omp_get_wtime();
    double now = start;
    do {
        const double before = omp_get_wtime();
        f();
        now = omp_get_wtime();
        best = std::min(best, now - before);
        ++calls;
    } while (calls < 5 || now - start < 0.1);
    return best;
}

template <class Model, class RM>
void BM_IndexRangeToMasses(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto model = makeModel<Model>();
    RM rm;
    rm.c0 = -3.5;
    rm.c1 = 1.7;
    Transformation::RILinear ri;
    ri.rawOffset = 12.25;
    ri.rawDelta = 0.37;
    // Runtime values, as the template's coefficients are: no constant folding.
    benchmark::DoNotOptimize(rm);
    benchmark::DoNotOptimize(ri);
    const int saved = omp_get_max_threads();
    std::vector<double> out, reference, ceilingOut(n);
    bool identical = true;
    double rate[4] = {}, ceiling[4] = {};
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            const int threads = kTeams[k];
            omp_set_num_threads(threads);
            rate[k] = n / secondsPerCall([&] { model->IndexRangeToMasses(0, n - 1, out); });
            ceiling[k] = n / secondsPerCall([&] { plainLoop(rm, ri, n, ceilingOut.data(), threads); });
            if (k == 0)
                reference = out;
            else
                identical = identical && std::memcmp(out.data(), reference.data(), n * sizeof(double)) == 0;
        }
    }
    omp_set_num_threads(saved);
    for (int k = 0; k < 4; ++k) {
        const std::string t = "T" + std::to_string(kTeams[k]);
        state.counters[t + "_per_s"] = rate[k];
        state.counters[t + "_ratio"] = rate[k] / ceiling[k];
        if (k > 0)
            state.counters[t + "_scaling"] = rate[k] / rate[0];
    }
    state.counters["ceiling_T8_per_s"] = ceiling[3];
    state.counters["identical"] = identical ? 1 : 0;
}

// The parallel loop of the range conversion with a given chunk size (0: the
// size the library chooses).
template <class Model>
void BM_ChunkSize(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int chunk = static_cast<int>(state.range(1));
    const auto model = makeModel<Model>();
    const Functors::IndexMassTransformFunctor<typename Model::Base> functor(*model);
    std::vector<double> out(n);
    double rate[4] = {};
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            omp_set_num_threads(kTeams[k]);
            rate[k] = n / secondsPerCall([&] {
                double* o = out.data();
                Functors::runParallel(
                    n,
                    [&](std::int64_t begin, std::int64_t end) {
                        Functors::convertRangePiece(functor, 0, o, begin, end);
                    },
                    chunk);
            });
        }
    }
    for (int k = 0; k < 4; ++k)
        state.counters["T" + std::to_string(kTeams[k]) + "_per_s"] = rate[k];
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n = 100; n <= 1000000; n *= 10)
        b->Arg(n);
}
void sizesAndChunks(benchmark::internal::Benchmark* b) {
    for (int n = 100; n <= 1000000; n *= 10)
        for (int chunk : {1, 16, 64, 256, 1024, 4096, 0})
            b->Args({n, chunk});
}

BENCHMARK_TEMPLATE(BM_IndexRangeToMasses, test::LinearTestTransformator, test::RMFailingLinear)
    ->Apply(sizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_IndexRangeToMasses, test::CostlyTestTransformator, test::RMCostly)
    ->Apply(sizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ChunkSize, test::LinearTestTransformator)->Apply(sizesAndChunks)->Iterations(1);
BENCHMARK_TEMPLATE(BM_ChunkSize, test::CostlyTestTransformator)->Apply(sizesAndChunks)->Iterations(1);

} // namespace
