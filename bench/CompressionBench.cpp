// Decoding speed of the profile compressors against zlib's own inflation of the same
// values (compressed at level 6), measured side by side in one run; the ratio above 1
// means the compressor decodes faster than zlib inflates.
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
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

} // namespace

BENCHMARK_TEMPLATE(decodeAgainstZlib, mivo::compression::CompressZLibImpl)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(decodeAgainstZlib, mivo::compression::CompressVLCImpl)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(decodeAgainstZlib, mivo::compression::CompressVariableVLI2Impl)->Unit(benchmark::kMillisecond);
