// Profile m/z of many spectra through the C interface, for a TOF2 cubic and a TOF
// quadratic calibration on 1 and 8 threads, against reading the intensities alone (the
// I/O part) and against the plain formula loop of the same model (the compute ceiling),
// all in one run; and whether 1 and 8 threads give the same bits. One analysis on disk
// (see LargeProfileAnalysis.h for its size): the second model replaces the first in the
// cache's calibration rows. Then each model family's m/z batch (IndexRangeToMasses)
// against the plain -O2 loop of its own formula (PlainMzLoops.h), per point.
#include "bench/BenchSupport.h"
#include "bench/LargeProfileAnalysis.h"
#include "bench/PlainMzLoops.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/policies/BatchKernels.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/transformation/policies/RawIndexPolicies.h"
#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/ArrayId.h"
#include "sqlite/CppSQLite3.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using mivo::bench::lastError;

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::bench::kPoints;

enum Model { Tof2Cubic = 0, TofQuadratic = 1 };

cal::ICalibrationTransformatorPtr model(int which) {
    const tr::CalibrationTransformatorFactory factory;
    if (which == Tof2Cubic)
        return factory.createTransformator(cal::createConstantsFunctionalTOF2(2, 1e6, 1e-3, 1e-6, 0.5),
                                           cal::createConstantsPhysicalTOF(1e4, 0.5));
    return factory.createTransformatorTof(1e4, 0.5, 5.0, 1e6, 1e-3);
}

std::string blobOf(const cal::ICalibrationTransformatorPtr& m) {
    std::vector<unsigned char> blob;
    tr::CalibrationTransformatorFactorySerialization().SerializeToBlob(m, blob);
    return std::string(blob.begin(), blob.end());
}

mivo::bench::LargeAnalysis& analysis() {
    static mivo::bench::LargeAnalysis a(blobOf(model(Tof2Cubic)));
    return a;
}

// Puts the model's blob into every calibration row of the analysis's cache.
void useModel(int which) {
    static int current = -1;
    if (current == which)
        return;
    char cache[4096];
    if (vanteq_get_sqlite_cache_filename(cache, sizeof cache, analysis().dir().string().c_str()) == 0)
        return;
    const std::string blob = blobOf(model(which));
    CppSQLite3DB db;
    db.openFile(cache);
    CppSQLite3Statement update = db.prepareStatement("UPDATE Transformators SET Blob = ?");
    update.bindBlob(1, reinterpret_cast<const unsigned char*>(blob.data()), static_cast<int>(blob.size()));
    update.executeUpdate();
    current = which;
}

// The model's two formulas written out: index to flight time, flight time to m/z.
template <class RM>
void plainLoop(const cal::ICalibrationTransformatorPtr& m, double* out, int threads) {
    RM rm;
    rm.UpdateFunctionalConstants(m->GetFunctionalConstants());
    tr::RILinear ri;
    ri.UpdatePhysicalConstants(m->GetPhysicalConstants());
    const int n = static_cast<int>(kPoints);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int i = 0; i < n; ++i)
        out[i] = rm.RawToMass((i + ri.indexOffset) * ri.rawDelta + ri.rawOffset);
}

// Bits of all m/z values read at one thread, per model, for the 8-thread run to match.
std::map<int, uint64_t>& oneThreadHashes() {
    static std::map<int, uint64_t> hashes;
    return hashes;
}

uint64_t mix(uint64_t hash, const std::vector<double>& values) {
    for (const double v : values) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

void profileMzAgainstReadAndFormula(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    mivo::bench::LargeAnalysis& a = analysis();
    useModel(which);
    const cal::ICalibrationTransformatorPtr m = model(which);
    vanteq_set_num_threads(threads);
    const uint64_t handle = vanteq_array_open_storage(1, a.dir().string().c_str());
    if (handle == 0) {
        state.SkipWithError(lastError().c_str());
        return;
    }
    std::vector<double> dest(kPoints);
    double mzSeconds = 0, intensitySeconds = 0, formulaSeconds = 0;
    uint64_t hash = 1469598103934665603ull;
    bool failed = false;
    for (auto _ : state) {
        hash = 1469598103934665603ull;
        // The bit check stays outside the timed reads.
        std::chrono::steady_clock::duration mzTime{};
        for (const uint64_t offset : a.blockOffsets()) {
            const auto before = std::chrono::steady_clock::now();
            const int32_t status =
                vanteq_array_read_double(handle, mivo::io::makeArrayId(offset, mivo::io::ProfileMzId), dest.data());
            mzTime += std::chrono::steady_clock::now() - before;
            if (status != 1) {
                failed = true;
                break;
            }
            hash = mix(hash, dest);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const uint64_t offset : a.blockOffsets()) {
            if (vanteq_array_read_double(handle, mivo::io::makeArrayId(offset, mivo::io::ProfileIntensityId),
                                         dest.data()) != 1) {
                failed = true;
                break;
            }
            benchmark::DoNotOptimize(dest.data());
        }
        const auto t2 = std::chrono::steady_clock::now();
        for (std::size_t s = 0; s < a.blockOffsets().size(); ++s) {
            if (which == Tof2Cubic)
                plainLoop<tr::RMShift<tr::RMCubic<tr::SquareRoot>>>(m, dest.data(), threads);
            else
                plainLoop<tr::RMQuadratic<tr::SquareRoot>>(m, dest.data(), threads);
            benchmark::DoNotOptimize(dest.data());
        }
        const auto t3 = std::chrono::steady_clock::now();
        mzSeconds += std::chrono::duration<double>(mzTime).count();
        intensitySeconds += std::chrono::duration<double>(t2 - t1).count();
        formulaSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    vanteq_array_close_storage(handle);
    vanteq_set_num_threads(1);
    if (failed) {
        state.SkipWithError(lastError().c_str());
        return;
    }
    if (threads == 1)
        oneThreadHashes()[which] = hash;
    else if (oneThreadHashes().count(which))
        state.counters["bits_as_1_thread"] = oneThreadHashes()[which] == hash ? 1 : 0;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["spectra"] = static_cast<double>(a.blockOffsets().size());
    state.counters["mz_s"] = mzSeconds / iterations;
    state.counters["intensities_s"] = intensitySeconds / iterations;
    state.counters["formula_s"] = formulaSeconds / iterations;
    // Goal on one thread: at most 1.5.
    state.counters["mz_over_read_plus_formula"] = mzSeconds / (intensitySeconds + formulaSeconds);
    // The compute part of an m/z read: what it costs beyond reading the intensities.
    state.counters["compute_s"] = (mzSeconds - intensitySeconds) / iterations;
}

} // namespace

// Arguments: model (0 TOF2 cubic, 1 TOF quadratic), threads; 1 thread first for the bit check.
BENCHMARK(profileMzAgainstReadAndFormula)
    ->ArgNames({"model", "threads"})
    ->Args({Tof2Cubic, 1})
    ->Args({Tof2Cubic, 8})
    ->Args({TofQuadratic, 1})
    ->Args({TofQuadratic, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

namespace {

// The families of the per-point benchmark, with constants that convert every index.
enum Family {
    TOFLinear, TOFQuadratic, TOF2Linear, TOF2Quadratic, TOF2Cubic, VindrelLinear, VindrelQuadratic, Linear, FTMS04,
    FTMS15, FamilyCount
};
const char* const kFamilyNames[FamilyCount] = {"TOFLinear",     "TOFQuadratic",  "TOF2Linear",       "TOF2Quadratic",
                                               "TOF2Cubic",     "VindrelLinear", "VindrelQuadratic", "Linear",
                                               "FTMS04",        "FTMS15"};

cal::ICalibrationTransformatorPtr familyModel(int family, int points) {
    const tr::CalibrationTransformatorFactory factory;
    const cal::ICalibrationConstantsPhysicalTOFPtr tof = cal::createConstantsPhysicalTOF(1e4, 0.5);
    const cal::ICalibrationConstantsPhysicalPtr trap = cal::createConstantsPhysicalVindrel(20, 2);
    const cal::ICalibrationConstantsPhysicalPtr window = cal::createConstantsPhysicalFTMS(1e5, 4e5, points);
    switch (family) {
    case TOFLinear:
        return factory.createTransformatorTof(1e4, 0.5, 5.0, 1e6, 0);
    case TOFQuadratic:
        return factory.createTransformatorTof(1e4, 0.5, 5.0, 1e6, 1e-3);
    case TOF2Linear:
        return boost::make_shared<tr::CalibrationTransformatorTOF2Linear>(
            cal::createConstantsFunctionalTOF2(1, 1e6, 0, 0, 0.5), tof);
    case TOF2Quadratic:
        return boost::make_shared<tr::CalibrationTransformatorTOF2Quadratic>(
            cal::createConstantsFunctionalTOF2(2, 1e6, 1e-3, 0, 0.5), tof);
    case TOF2Cubic:
        return model(Tof2Cubic);
    case VindrelLinear:
        return boost::make_shared<tr::CalibrationTransformatorVindrelLinear>(
            cal::createConstantsFunctionalVindrel(1, 2, 0), trap);
    case VindrelQuadratic:
        return boost::make_shared<tr::CalibrationTransformatorVindrelQuadratic>(
            cal::createConstantsFunctionalVindrel(1, 2, 1e-3), trap);
    case Linear:
        return boost::make_shared<tr::CalibrationTransformatorLinear>(
            boost::make_shared<cal::Constants::CalibrationConstantsFunctionalLinear>(100, 0.5), trap);
    case FTMS04:
        return boost::make_shared<tr::CalibrationTransformatorFTMS04>(cal::createConstantsFunctionalFTMS04(2, 1e6),
                                                                      window);
    default:
        return boost::make_shared<tr::CalibrationTransformatorFTMS15>(
            cal::createConstantsFunctionalFTMS1356(-3e4, 2, 1e6, 1), window);
    }
}

// The family's plain loop over its own policies, built from the model's constants.
template <class RM, class RI>
void plainOf(const cal::ICalibrationTransformatorPtr& m, int n, double* out, int threads) {
    RM rm;
    rm.UpdateFunctionalConstants(m->GetFunctionalConstants());
    RI ri;
    ri.UpdatePhysicalConstants(m->GetPhysicalConstants());
    mivo::bench::plainMzLoop(rm, ri, n, out, threads);
}

void plainLoopOf(int family, const cal::ICalibrationTransformatorPtr& m, int n, double* out, int threads) {
    typedef tr::IndexCheck<tr::RILinear, tr::FTMSIndexChecker> FTMSIndex;
    switch (family) {
    case TOFLinear:
        return plainOf<tr::RMLinear<tr::SquareRoot>, tr::RILinear>(m, n, out, threads);
    case TOFQuadratic:
        return plainOf<tr::RMQuadratic<tr::SquareRoot>, tr::RILinear>(m, n, out, threads);
    case TOF2Linear:
        return plainOf<tr::RMShift<tr::RMLinear<tr::SquareRoot>>, tr::RILinear>(m, n, out, threads);
    case TOF2Quadratic:
        return plainOf<tr::RMShift<tr::RMQuadratic<tr::SquareRoot>>, tr::RILinear>(m, n, out, threads);
    case TOF2Cubic:
        return plainOf<tr::RMShift<tr::RMCubic<tr::SquareRoot>>, tr::RILinear>(m, n, out, threads);
    case VindrelLinear:
    case Linear:
        return plainOf<tr::RMInverse<tr::RMLinear<tr::NoSquareRoot>>, tr::RILinear>(m, n, out, threads);
    case VindrelQuadratic:
        return plainOf<tr::RMInverse<tr::RMQuadratic<tr::NoSquareRoot>>, tr::RILinear>(m, n, out, threads);
    case FTMS04:
        return plainOf<tr::RMReciprocal<tr::RMLinear<tr::NoSquareRoot>>, FTMSIndex>(m, n, out, threads);
    default:
        return plainOf<tr::RMReciprocal<tr::RMQuadraticTilt>, FTMSIndex>(m, n, out, threads);
    }
}

// The machine's ceiling for an m/z batch: the same count of doubles only stored,
// by a vector loop of the widest registers the processor offers.
__attribute__((target_clones("avx2", "default"), noinline)) void storeOnly(double* out, int n, double value) {
    for (int i = 0; i < n; ++i)
        out[i] = value;
}
// On threads threads, each storing its own share.
void storeOnly(double* out, int n, double value, int threads) {
    if (threads <= 1)
        return storeOnly(out, n, value);
#pragma omp parallel num_threads(threads)
    {
        const std::int64_t share = omp_get_num_threads();
        const std::int64_t begin = n * omp_get_thread_num() / share;
        const std::int64_t end = n * (omp_get_thread_num() + 1) / share;
        storeOnly(out + begin, static_cast<int>(end - begin), value);
    }
}

// IndexRangeToMasses of a family's model over points indices against its plain
// loop and against only storing as many values, alternating, in the same run;
// per point and as ratios to the plain loop (goal at 100,000 points: at most
// 0.35; the store's ratio is the lowest any conversion could reach), and
// whether the library and the plain loop give the same bits.
void mzOfEachFamilyAgainstItsPlainLoop(benchmark::State& state) {
    const int family = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int points = static_cast<int>(state.range(2));
    const cal::ICalibrationTransformatorPtr m = familyModel(family, points);
    std::vector<double> library;
    std::vector<double> plain(static_cast<std::size_t>(points));
    std::vector<double> stored(static_cast<std::size_t>(points));
    omp_set_num_threads(threads);
    // About 20 ms of the plain loop per measurement.
    const int repeats = std::max(1, 600000 / points);
    // The library's output has its pages before the timing, as the other two have:
    // the first touch of fresh memory costs more than a conversion of it.
    m->IndexRangeToMasses(0, points - 1, library);
    double librarySeconds = 0, plainSeconds = 0, storeSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeats; ++r) {
            m->IndexRangeToMasses(0, points - 1, library);
            benchmark::DoNotOptimize(library.data());
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeats; ++r) {
            plainLoopOf(family, m, points, plain.data(), threads);
            benchmark::DoNotOptimize(plain.data());
        }
        const auto t2 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeats; ++r) {
            storeOnly(stored.data(), points, static_cast<double>(r), threads);
            benchmark::DoNotOptimize(stored.data());
        }
        const auto t3 = std::chrono::steady_clock::now();
        librarySeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        storeSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    omp_set_num_threads(1);
    bool same = library.size() == plain.size();
    for (std::size_t i = 0; same && i < plain.size(); ++i)
        same = std::memcmp(&library[i], &plain[i], sizeof(double)) == 0 || (library[i] != library[i] && plain[i] != plain[i]);
    const double perPoint = 1e9 / (static_cast<double>(state.iterations()) * repeats * points);
    state.SetLabel(std::string(kFamilyNames[family]) + " " +
                   cal::Functors::kernelTargetName(cal::Functors::kernelTarget()));
    state.counters["library_ns_per_point"] = librarySeconds * perPoint;
    state.counters["plain_O2_ns_per_point"] = plainSeconds * perPoint;
    state.counters["library_over_plain"] = librarySeconds / plainSeconds;
    state.counters["store_ns_per_point"] = storeSeconds * perPoint;
    state.counters["store_over_plain"] = storeSeconds / plainSeconds;
    state.counters["same_bits"] = same ? 1 : 0;
}

void familyArguments(benchmark::internal::Benchmark* b) {
    for (int family = 0; family < FamilyCount; ++family)
        for (const int threads : {1, 8})
            for (const int points : {100000, 1000})
                b->Args({family, threads, points});
}

} // namespace

// Arguments: family (see kFamilyNames), threads, points.
BENCHMARK(mzOfEachFamilyAgainstItsPlainLoop)
    ->ArgNames({"family", "threads", "points"})
    ->Apply(familyArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
