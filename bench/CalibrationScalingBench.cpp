// How the calibration database's costs grow with its size, each case built at three
// sizes a decade apart in one run: reading every m/z array of an analysis whose state
// maps each frame to its own calibration (against the raw calibration's read of the same
// analysis), and opening an analysis whose "calibration.sqlite" holds many states. The
// files have no index of any kind, as a file from outside need not. Printed per case:
// the per-item cost at each size and the log-log slope from the smallest to the largest.
#include "bench/BenchSupport.h"
#include "bench/LargeProfileAnalysis.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/ArrayId.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using mivo::bench::lastError;

using mivo::test::CalibrationDatabaseLayout;
using mivo::test::CalibrationDatabaseWriter;

constexpr uint32_t kPoints = 64;
// Digitizer constants of the state and the physical constants of the raw blob.
constexpr double kTimebase = 10.0, kDelay = 1e4;

// A decade count for a quick look (MIVO_BENCH_DECADES=2: the two smaller sizes only).
int decades() {
    const long n = mivo::bench::integerFromEnvironment("MIVO_BENCH_DECADES", 3);
    return n < 1 ? 1 : n > 3 ? 3 : static_cast<int>(n);
}

// The raw TOF calibration of every spectrum as a blob: type id and high-precision flag
// in its first four bytes, then what the analysis writer stores.
std::string rawBlob() {
    std::vector<unsigned char> blob;
    mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization().SerializeToBlob(
        mivo::calibration::Transformation::CalibrationTransformatorFactory().createTransformatorTof(
            kDelay, kTimebase, 0.0, 1e6, 0.0),
        blob);
    return std::string(blob.begin(), blob.end());
}

// An analysis of n spectra of kPoints profile values, all positive, with the raw TOF
// calibration; its cache is made once before anything is timed.
class SmallSpectraAnalysis {
public:
    explicit SmallSpectraAnalysis(uint32_t n) {
        mivo::test::ZorAnalysis analysis;
        analysis.blocks.emplace_back(std::in_place_type<mivo::test::ZorSegment>, mivo::test::ZorSegment());
        std::vector<uint32_t> values(kPoints);
        mivo::test::ZorProfileSpectrum profile;
        profile.dataSize = kPoints;
        const std::string blob = rawBlob();
        for (uint32_t s = 1; s <= n; ++s) {
            const mivo::test::ZorSpectrum spectrum = mivo::bench::calibratedSpectrum(s, &blob, kPoints);
            analysis.blocks.emplace_back(std::in_place_type<mivo::test::ZorSpectrum>, spectrum);
            for (uint32_t i = 0; i < kPoints; ++i)
                values[i] = i + s;
            profile.data.assign(reinterpret_cast<const char*>(values.data()), kPoints * 4);
            analysis.blocks.push_back(mivo::test::profileSpectrumBlock(profile));
        }
        const mivo::test::ZorWrittenAnalysis files = mivo::test::ZorAnalysisWriter::write(analysis, dir_.path());
        for (std::size_t b = 2; b < analysis.blocks.size(); b += 2)
            offsets_.push_back(files.blockOffsets[b]);
        char cache[4096];
        if (vanteq_get_sqlite_cache_filename(cache, sizeof cache, dir_.path().string().c_str()) == 0)
            error_ = lastError();
    }

    const boost::filesystem::path& dir() const { return dir_.path(); }
    const std::string& error() const { return error_; }

    // Opens a storage (raw calibration or not) and reads every m/z array; seconds of the
    // open and of the reads, or the error.
    bool openAndRead(int rawCalibration, bool read, double& openSeconds, double& readSeconds,
                     std::string& error) const {
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t handle = vanteq_array_open_storage(rawCalibration, dir_.path().string().c_str());
        const auto t1 = std::chrono::steady_clock::now();
        if (handle == 0) {
            error = lastError();
            return false;
        }
        std::vector<double> mz(kPoints);
        bool ok = true;
        if (read)
            for (const uint64_t offset : offsets_)
                if (vanteq_array_read_double(handle, mivo::io::makeArrayId(offset, mivo::io::ProfileMzId), mz.data()) !=
                    1) {
                    error = lastError();
                    ok = false;
                    break;
                }
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(mz.data());
        vanteq_array_close_storage(handle);
        openSeconds = std::chrono::duration<double>(t1 - t0).count();
        readSeconds = std::chrono::duration<double>(t2 - t1).count();
        return ok;
    }

private:
    mivo::test::TempDir dir_;
    std::vector<uint64_t> offsets_;
    std::string error_;
};

CalibrationDatabaseLayout unindexed() {
    CalibrationDatabaseLayout layout;
    layout.rowidIds = false;
    return layout;
}

// One state that maps frame i to its own calibration row i.
void writeFrameState(const boost::filesystem::path& dir, uint32_t frames) {
    CalibrationDatabaseWriter w(dir / "calibration.sqlite", 5, unindexed());
    w.execute("BEGIN");
    const int64_t state = w.addState("frames", "bench", true);
    w.addDigitizerConstants(state, kTimebase, kDelay);
    w.mapFramesInOrder(state, frames, w.addFrameCalibrations(state, 1, {0, 1.01e6, 0}, frames));
    w.execute("COMMIT");
}

// states states of frames frames each: frame states map every frame, reference states
// carry a positive reference; both kinds leave mapping rows behind for the selector.
void writeStates(const boost::filesystem::path& dir, int states, uint32_t frames, bool frameStates) {
    CalibrationDatabaseWriter w(dir / "calibration.sqlite", 5, unindexed());
    w.execute("BEGIN");
    for (int s = 0; s < states; ++s) {
        const int64_t state = w.addState("state" + std::to_string(s), "bench", frameStates);
        w.addDigitizerConstants(state, kTimebase, kDelay);
        w.mapFramesInOrder(state, frames, w.addFrameCalibrations(state, 1, {0, 1.01e6, 0}, frames));
        if (!frameStates) {
            const int64_t ref = w.addRefCalibration(state, 1, 20, 30, 0, 0, {0, 1.02e6, 0});
            w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" + std::to_string(ref) +
                      " WHERE Id=" + std::to_string(state));
        }
    }
    w.execute("COMMIT");
}

double median3(double a, double b, double c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Sets per-size costs and the slope between the smallest and the largest size.
void report(benchmark::State& state, const char* name, const std::vector<double>& sizes,
            const std::vector<double>& seconds) {
    for (std::size_t i = 0; i < sizes.size(); ++i)
        state.counters[std::string(name) + "_us_per_item@" + std::to_string(static_cast<long long>(sizes[i]))] =
            seconds[i] / sizes[i] * 1e6;
    if (sizes.size() > 1)
        state.counters[std::string(name) + "_slope"] =
            std::log(seconds.back() / seconds.front()) / std::log(sizes.back() / sizes.front());
}

// Every m/z array read through the state's frame calibrations at 1,000, 10,000 and
// 100,000 frames; at each size also through the raw calibration. Goals: slope <= 1.15,
// frame read / raw read <= 1.5 at the largest size.
void frameMappedReads(benchmark::State& state) {
    // One thread: the cost per item, not a team's start-up on a busy machine.
    vanteq_set_num_threads(1);
    std::vector<double> sizes, frameSeconds, rawSeconds;
    for (auto _ : state) {
        sizes.clear();
        frameSeconds.clear();
        rawSeconds.clear();
        uint32_t n = 1000;
        for (int d = 0; d < decades(); ++d, n *= 10) {
            const SmallSpectraAnalysis a(n);
            if (!a.error().empty()) {
                state.SkipWithError(a.error().c_str());
                return;
            }
            writeFrameState(a.dir(), n);
            double frame[3], raw[3], open;
            std::string error;
            // Alternating, median of three.
            for (int r = 0; r < 3; ++r)
                if (!a.openAndRead(0, true, open, frame[r], error) || !a.openAndRead(1, true, open, raw[r], error)) {
                    state.SkipWithError(error.c_str());
                    return;
                }
            sizes.push_back(n);
            frameSeconds.push_back(median3(frame[0], frame[1], frame[2]));
            rawSeconds.push_back(median3(raw[0], raw[1], raw[2]));
        }
    }
    report(state, "frame_read", sizes, frameSeconds);
    report(state, "raw_read", sizes, rawSeconds);
    state.counters["frame_over_raw@largest"] = frameSeconds.back() / rawSeconds.back();
}

// Opening an analysis of 1,000 frames whose file holds 1, 10, 100 and 1,000 states of
// 1,000 mapped frames each (range(0): 1 frame states, 0 reference states), and reading
// every m/z array after it. Per-item cost: per state. Goal: slope <= 1.15.
void statesAtOpen(benchmark::State& state) {
    const bool frameStates = state.range(0) != 0;
    const uint32_t frames = 1000;
    vanteq_set_num_threads(1);
    std::vector<double> sizes, openSeconds, readSeconds;
    for (auto _ : state) {
        sizes.clear();
        openSeconds.clear();
        readSeconds.clear();
        const SmallSpectraAnalysis a(frames);
        if (!a.error().empty()) {
            state.SkipWithError(a.error().c_str());
            return;
        }
        int states = 1;
        for (int d = 0; d <= decades(); ++d, states *= 10) {
            boost::filesystem::remove(a.dir() / "calibration.sqlite");
            writeStates(a.dir(), states, frames, frameStates);
            double open[3], read[3];
            std::string error;
            for (int r = 0; r < 3; ++r)
                if (!a.openAndRead(0, r == 0, open[r], read[r], error)) {
                    state.SkipWithError(error.c_str());
                    return;
                }
            sizes.push_back(states);
            openSeconds.push_back(median3(open[0], open[1], open[2]));
            readSeconds.push_back(read[0]);
        }
    }
    report(state, "open", sizes, openSeconds);
    report(state, "read_after_open", sizes, readSeconds);
}

} // namespace

BENCHMARK(frameMappedReads)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(statesAtOpen)->ArgNames({"frame_states"})->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);
