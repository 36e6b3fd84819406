// Profile m/z reads through the C interface under the conditions that decide whether
// the OpenMP team of a batch pays for itself: a machine whose every core runs another
// process, 1 to 8 callers at once on their own handles, and an idle machine with large
// and with small spectra. Each case runs the default team and one thread per caller
// alternately in the same run, takes the medians and prints the ratio against its goal.
#include "bench/BenchSupport.h"
#include "bench/LargeProfileAnalysis.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/ArrayId.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;

constexpr uint32_t kSpectra = 1000;
constexpr uint32_t kLargePoints = 10000;

int rounds() {
    const long r = mivo::bench::integerFromEnvironment("MIVO_BENCH_ROUNDS", 3);
    return r > 0 ? static_cast<int>(r) : 1;
}

std::string tof2Blob() {
    const tr::CalibrationTransformatorFactory factory;
    const cal::ICalibrationTransformatorPtr m = factory.createTransformator(
        cal::createConstantsFunctionalTOF2(2, 1e6, 1e-3, 1e-6, 0.5), cal::createConstantsPhysicalTOF(1e4, 0.5));
    std::vector<unsigned char> blob;
    tr::CalibrationTransformatorFactorySerialization().SerializeToBlob(m, blob);
    return std::string(blob.begin(), blob.end());
}

// Analyses of TOF2-calibrated spectra with the given point count, made on first use,
// and their caches made before any timing.
mivo::bench::LargeAnalysis& analysis(uint32_t points) {
    static std::vector<std::pair<uint32_t, std::unique_ptr<mivo::bench::LargeAnalysis>>> made;
    for (auto& entry : made)
        if (entry.first == points)
            return *entry.second;
    const uint32_t spectra = points >= kLargePoints ? kSpectra : kSpectra * 10;
    made.emplace_back(points, std::make_unique<mivo::bench::LargeAnalysis>(tof2Blob(), spectra, points));
    char cache[4096];
    vanteq_get_sqlite_cache_filename(cache, sizeof cache, made.back().second->dir().string().c_str());
    return *made.back().second;
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Every core busy with a process of its own that spins until killed; the children die
// with the benchmark if it dies first.
class Spinners {
public:
    explicit Spinners(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~Spinners() {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::vector<pid_t> pids_;
};

// Seconds until `callers` threads, each on its own handle, have each read the m/z of
// every spectrum `reads` times; threads 0 keeps the default team of a new thread.
// False in `ok` when a read failed.
double concurrentRead(const mivo::bench::LargeAnalysis& a, uint32_t points, int callers, int threads, int reads,
                      bool& ok) {
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    std::atomic<bool> failed(false);
    std::vector<std::thread> pool;
    for (int c = 0; c < callers; ++c)
        pool.emplace_back([&] {
            if (threads > 0)
                vanteq_set_num_threads(threads);
            const uint64_t handle = vanteq_array_open_storage(1, a.dir().string().c_str());
            std::vector<double> dest(points);
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            for (int r = 0; r < reads && handle != 0; ++r)
                for (const uint64_t offset : a.blockOffsets())
                    if (vanteq_array_read_double(handle, mivo::io::makeArrayId(offset, mivo::io::ProfileMzId),
                                                 dest.data()) != 1)
                        failed.store(true);
            if (handle == 0)
                failed.store(true);
            vanteq_array_close_storage(handle);
        });
    while (ready.load() < callers)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread& t : pool)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ok = ok && !failed.load();
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs every variant once per round, in an order that turns each round, and gives the
// median seconds of each.
std::vector<double> alternate(const std::vector<std::function<double()>>& variants) {
    std::vector<std::vector<double>> seconds(variants.size());
    const int r = rounds();
    for (int round = 0; round < r; ++round)
        for (std::size_t k = 0; k < variants.size(); ++k) {
            const std::size_t v = (k + round) % variants.size();
            seconds[v].push_back(variants[v]());
        }
    std::vector<double> medians;
    for (const auto& s : seconds)
        medians.push_back(median(s));
    return medians;
}

// Bits of every m/z value of one read, for comparing team sizes.
uint64_t readHash(const mivo::bench::LargeAnalysis& a, uint32_t points, int threads) {
    uint64_t hash = 1469598103934665603ull;
    std::thread([&] {
        if (threads > 0)
            vanteq_set_num_threads(threads);
        const uint64_t handle = vanteq_array_open_storage(1, a.dir().string().c_str());
        std::vector<double> dest(points);
        for (const uint64_t offset : a.blockOffsets()) {
            if (vanteq_array_read_double(handle, mivo::io::makeArrayId(offset, mivo::io::ProfileMzId),
                                         dest.data()) != 1)
                hash = 0;
            for (const double v : dest) {
                uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
        vanteq_array_close_storage(handle);
    }).join();
    return hash;
}

// One caller; the default team against one thread. Arguments: points per spectrum, and
// 1 for a machine made busy with one spinning process per core.
void mzReadDefaultTeamAgainstOneThread(benchmark::State& state) {
    const uint32_t points = static_cast<uint32_t>(state.range(0));
    const bool busy = state.range(1) != 0;
    const mivo::bench::LargeAnalysis& a = analysis(points);
    state.counters["load_before"] = loadAverage();
    bool ok = true;
    std::vector<double> s;
    for (auto _ : state) {
        std::unique_ptr<Spinners> spinners;
        if (busy)
            spinners = std::make_unique<Spinners>(std::thread::hardware_concurrency());
        s = alternate({[&] { return concurrentRead(a, points, 1, 0, 1, ok); },
                       [&] { return concurrentRead(a, points, 1, 1, 1, ok); }});
    }
    if (!ok) {
        state.SkipWithError("a read failed");
        return;
    }
    if (!busy)
        state.counters["bits_as_1_thread"] = readHash(a, points, 0) == readHash(a, points, 1) ? 1 : 0;
    state.counters["spectra"] = static_cast<double>(a.blockOffsets().size());
    state.counters["default_s"] = s[0];
    state.counters["one_thread_s"] = s[1];
    // Goal: busy at most 1.2; idle small spectra about 1 (no team); idle large spectra the speed-up kept.
    state.counters["default_over_one_thread"] = s[0] / s[1];
}

// Several callers on their own handles, each reading every spectrum once: the default
// teams against one thread each, and against one caller's default team doing all of
// their reads alone. Argument: the number of callers.
void mzReadConcurrentCallers(benchmark::State& state) {
    const int callers = static_cast<int>(state.range(0));
    const mivo::bench::LargeAnalysis& a = analysis(kLargePoints);
    state.counters["load_before"] = loadAverage();
    bool ok = true;
    std::vector<double> s;
    for (auto _ : state)
        s = alternate({[&] { return concurrentRead(a, kLargePoints, callers, 0, 1, ok); },
                       [&] { return concurrentRead(a, kLargePoints, callers, 1, 1, ok); },
                       [&] { return concurrentRead(a, kLargePoints, 1, 0, callers, ok); }});
    if (!ok) {
        state.SkipWithError("a read failed");
        return;
    }
    state.counters["default_s"] = s[0];
    state.counters["one_thread_each_s"] = s[1];
    state.counters["one_caller_default_s"] = s[2];
    // Goal: at most 1.1.
    state.counters["default_over_better"] = s[0] / std::min(s[1], s[2]);
}

} // namespace

BENCHMARK(mzReadDefaultTeamAgainstOneThread)
    ->ArgNames({"points", "busy"})
    ->Args({kLargePoints, 0})
    ->Args({1000, 0})
    ->Args({100, 0})
    ->Args({kLargePoints, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(mzReadConcurrentCallers)
    ->ArgName("callers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
