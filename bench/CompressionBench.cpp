// Decoding speed of the profile compressors against zlib's own inflation of the same
// values (compressed at level 6), measured side by side in one run; the ratio above 1
// means the compressor decodes faster than zlib inflates. The spectra benchmark adds the
// checked decoder alone (the speed before the fast path) and a copy of the decoded bytes,
// the ceiling of any decoder.
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

const std::uint32_t kValues = 1000000;

// A profile as instruments record it: a noisy baseline, zero stretches between scans of
// signal, and peaks of a few dozen points that rise far above the baseline.
std::vector<std::uint32_t> syntheticProfile() {
    std::mt19937 random(2026);
    std::vector<std::uint32_t> values(kValues);
    for (std::uint32_t i = 0; i < kValues; ++i) {
        const std::uint32_t block = i / 4000;
        values[i] = (block % 3 == 0) ? 0 : 200 + random() % 40;
    }
    for (int peak = 0; peak < 2000; ++peak) {
        const std::uint32_t centre = random() % kValues;
        const double height = 1000.0 + random() % 200000;
        for (int k = -20; k <= 20; ++k) {
            const std::int64_t at = std::int64_t(centre) + k;
            if (at >= 0 && at < kValues)
                values[at] += static_cast<std::uint32_t>(height / (1.0 + 0.05 * k * k));
        }
    }
    return values;
}

template <class Compressor>
void decodeAgainstZlib(benchmark::State& state) {
    const std::vector<std::uint32_t> values = syntheticProfile();
    Compressor compressor;
    std::uint8_t* packed = nullptr;
    std::uint32_t packedBytes = 0;
    compressor.CompressUInt32(values.data(), kValues, &packed, &packedBytes);
    const std::vector<std::uint8_t> source(packed, packed + packedBytes);

    const uLong rawBytes = kValues * 4;
    std::vector<Bytef> deflated(compressBound(rawBytes));
    uLongf deflatedBytes = deflated.size();
    if (compress2(deflated.data(), &deflatedBytes, reinterpret_cast<const Bytef*>(values.data()), rawBytes, 6) != Z_OK)
        throw std::runtime_error("zlib compression failed");

    std::vector<std::uint32_t> decoded;
    std::vector<std::uint32_t> inflated(kValues);
    double oursSeconds = 0;
    double zlibSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        compressor.DecompressUInt32(source, decoded);
        const auto t1 = std::chrono::steady_clock::now();
        uLongf outBytes = rawBytes;
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &outBytes, deflated.data(), deflatedBytes) != Z_OK)
            throw std::runtime_error("zlib inflation failed");
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decoded.data());
        benchmark::DoNotOptimize(inflated.data());
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        zlibSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    if (decoded != values || inflated != values)
        state.SkipWithError("decoded values differ");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["values_per_s"] = kValues * iterations / oursSeconds;
    state.counters["zlib_values_per_s"] = kValues * iterations / zlibSeconds;
    state.counters["ratio_vs_zlib"] = zlibSeconds / oursSeconds;
    state.counters["bytes"] = packedBytes;
    state.counters["zlib_bytes"] = static_cast<double>(deflatedBytes);
}

const std::uint32_t kSpectra = 200;
const std::uint32_t kSpectrumValues = 20000;

// Spectra as instruments record them: a baseline with counting noise and a few dozen
// peaks of 5 to 40 points whose heights span three decades.
std::vector<std::vector<std::uint32_t>> noisyPeakSpectra() {
    std::mt19937 random(41);
    std::vector<std::vector<std::uint32_t>> spectra(kSpectra, std::vector<std::uint32_t>(kSpectrumValues));
    for (std::vector<std::uint32_t>& s : spectra) {
        for (std::uint32_t& v : s)
            v = 40 + random() % 24;
        const int peaks = 20 + static_cast<int>(random() % 40);
        for (int p = 0; p < peaks; ++p) {
            const std::int64_t centre = random() % kSpectrumValues;
            const double height = 100.0 * std::pow(1000.0, (random() % 1000) / 1000.0);
            const double width = 1.0 + (random() % 60) / 10.0;
            for (std::int64_t k = -4 * static_cast<std::int64_t>(width) - 1; k <= 4 * width + 1; ++k)
                if (centre + k >= 0 && centre + k < kSpectrumValues)
                    s[centre + k] += static_cast<std::uint32_t>(height * std::exp(-0.5 * k * k / (width * width)));
        }
    }
    return spectra;
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint32_t>& values, int level) {
    const uLong rawBytes = static_cast<uLong>(values.size() * 4);
    std::vector<std::uint8_t> out(compressBound(rawBytes));
    uLongf outBytes = out.size();
    if (compress2(out.data(), &outBytes, reinterpret_cast<const Bytef*>(values.data()), rawBytes, level) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(outBytes);
    return out;
}

// 200 spectra of 20,000 values, each its own stream, decoded by the fast path, by the checked
// path alone, inflated by zlib from level-6 streams (one deflate chunk per spectrum) and
// copied; Level 6 hands the ZLib compressor the level-6 streams instead of its own.
template <class Compressor, int Level>
void spectraAgainstZlib(benchmark::State& state) {
    using mivo::compression::DecoderPath;
    const std::vector<std::vector<std::uint32_t>> spectra = noisyPeakSpectra();
    Compressor fast(DecoderPath::fast);
    Compressor checked(DecoderPath::checked);
    std::vector<std::vector<std::uint8_t>> ours;
    std::vector<std::vector<std::uint8_t>> level6;
    std::uint64_t oursBytes = 0;
    std::uint64_t level6Bytes = 0;
    for (const std::vector<std::uint32_t>& s : spectra) {
        level6.push_back(deflated(s, 6));
        if (Level == 6) {
            ours.push_back(level6.back());
        } else {
            std::uint8_t* packed = nullptr;
            std::uint32_t packedBytes = 0;
            fast.CompressUInt32(s.data(), kSpectrumValues, &packed, &packedBytes);
            ours.emplace_back(packed, packed + packedBytes);
        }
        oursBytes += ours.back().size();
        level6Bytes += level6.back().size();
    }
    std::vector<std::uint32_t> decoded;
    std::vector<std::uint32_t> inflated(kSpectrumValues);
    std::vector<std::uint32_t> copied(kSpectrumValues);
    double fastSeconds = 0, checkedSeconds = 0, zlibSeconds = 0, copySeconds = 0;
    bool same = true;
    // Processor time of this (single-threaded) program: on a busy machine the time a phase
    // waits for a core would otherwise count against whichever phase it fell into.
    struct Clock {
        static double now() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::uint32_t i = 0; i < kSpectra; ++i) {
            fast.DecompressUInt32(ours[i], decoded);
            benchmark::DoNotOptimize(decoded.data());
        }
        const auto t1 = Clock::now();
        same = same && decoded == spectra.back();
        for (std::uint32_t i = 0; i < kSpectra; ++i) {
            uLongf outBytes = kSpectrumValues * 4;
            if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &outBytes, level6[i].data(), level6[i].size()) !=
                Z_OK)
                throw std::runtime_error("zlib inflation failed");
            benchmark::DoNotOptimize(inflated.data());
        }
        const auto t2 = Clock::now();
        for (std::uint32_t i = 0; i < kSpectra; ++i) {
            checked.DecompressUInt32(ours[i], decoded);
            benchmark::DoNotOptimize(decoded.data());
        }
        const auto t3 = Clock::now();
        same = same && decoded == spectra.back();
        for (std::uint32_t i = 0; i < kSpectra; ++i) {
            std::memcpy(copied.data(), spectra[i].data(), kSpectrumValues * 4);
            benchmark::DoNotOptimize(copied.data());
            benchmark::ClobberMemory();
        }
        const auto t4 = Clock::now();
        fastSeconds += t1 - t0;
        zlibSeconds += t2 - t1;
        checkedSeconds += t3 - t2;
        copySeconds += t4 - t3;
    }
    if (!same)
        state.SkipWithError("decoded values differ");
    const double values = double(kSpectra) * kSpectrumValues * static_cast<double>(state.iterations());
    state.counters["values_per_s"] = values / fastSeconds;
    state.counters["zlib6_values_per_s"] = values / zlibSeconds;
    state.counters["ratio_vs_zlib6"] = zlibSeconds / fastSeconds;
    state.counters["checked_ratio_vs_zlib6"] = zlibSeconds / checkedSeconds;
    state.counters["speedup_vs_checked"] = checkedSeconds / fastSeconds;
    state.counters["ratio_vs_copy"] = copySeconds / fastSeconds;
    state.counters["bytes_per_value"] = double(oursBytes) / (double(kSpectra) * kSpectrumValues);
    state.counters["zlib6_bytes_per_value"] = double(level6Bytes) / (double(kSpectra) * kSpectrumValues);
}

} // namespace

BENCHMARK_TEMPLATE(spectraAgainstZlib, mivo::compression::CompressVLCImpl, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(spectraAgainstZlib, mivo::compression::CompressVariableVLI2Impl, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(spectraAgainstZlib, mivo::compression::CompressZLibImpl, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(spectraAgainstZlib, mivo::compression::CompressZLibImpl, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(decodeAgainstZlib, mivo::compression::CompressZLibImpl)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(decodeAgainstZlib, mivo::compression::CompressVLCImpl)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(decodeAgainstZlib, mivo::compression::CompressVariableVLI2Impl)->Unit(benchmark::kMillisecond);
