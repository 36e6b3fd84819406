// Reading the profile intensities of many spectra through the C interface (count, then
// read as stored 32-bit unsigned values and converted to doubles) against the ceiling of
// reading the same bytes with pread into one buffer, side by side in one run. The
// analysis comes from the test-side writer: 10,000 spectra of 10^5 points by default, 4 GB
// on disk and about 10 GB of memory while it is written (MIVO_BENCH_SPECTRA sets a smaller
// number); it is in the page cache once written.
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/ArrayId.h"
#include "bench/LargeProfileAnalysis.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using mivo::bench::LargeAnalysis;
using mivo::bench::kPoints;
using mivo::bench::kScanHeadBytes;

LargeAnalysis& analysis() {
    static LargeAnalysis a;
    return a;
}

std::string lastError() {
    char buffer[1024];
    vanteq_get_last_error_string(buffer, sizeof buffer);
    return buffer;
}

template <class T> int32_t readExport(uint64_t h, uint64_t id, T* d);
template <> int32_t readExport<uint32_t>(uint64_t h, uint64_t id, uint32_t* d) { return vanteq_array_read_uint32(h, id, d); }
template <> int32_t readExport<double>(uint64_t h, uint64_t id, double* d) { return vanteq_array_read_double(h, id, d); }

template <class T>
void profileIntensitiesAgainstPread(benchmark::State& state) {
    LargeAnalysis& a = analysis();
    const uint64_t handle = vanteq_array_open_storage(1, a.dir().string().c_str());
    if (handle == 0) {
        state.SkipWithError(lastError().c_str());
        return;
    }
    const int fd = ::open(a.main().string().c_str(), O_RDONLY);
    std::vector<T> dest(kPoints);
    std::vector<uint32_t> raw(kPoints);
    const std::vector<uint64_t>& offsets = a.blockOffsets();
    double oursSeconds = 0, preadSeconds = 0;
    uint64_t checksum = 0, rawChecksum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const uint64_t offset : offsets) {
            const uint64_t id = mivo::io::makeArrayId(offset, mivo::io::ProfileIntensityId);
            uint64_t count = 0;
            if (vanteq_array_get_num_elements(handle, id, &count) != 1 || count != kPoints ||
                readExport<T>(handle, id, dest.data()) != 1) {
                state.SkipWithError(lastError().c_str());
                break;
            }
            checksum += static_cast<uint64_t>(dest[count / 2]);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const uint64_t offset : offsets) {
            const ssize_t n = ::pread(fd, raw.data(), kPoints * 4, static_cast<off_t>(offset + kScanHeadBytes));
            if (n != static_cast<ssize_t>(kPoints * 4)) {
                state.SkipWithError("pread failed");
                break;
            }
            rawChecksum += raw[kPoints / 2];
        }
        const auto t2 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        preadSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    ::close(fd);
    vanteq_array_close_storage(handle);
    if (checksum != rawChecksum)
        state.SkipWithError("the exports and pread read different values");
    const double values = static_cast<double>(offsets.size()) * kPoints * static_cast<double>(state.iterations());
    state.counters["spectra"] = static_cast<double>(offsets.size());
    state.counters["values_per_s"] = values / oursSeconds;
    state.counters["pread_values_per_s"] = values / preadSeconds;
    state.counters["ratio_vs_pread"] = preadSeconds / oursSeconds;
}

} // namespace

BENCHMARK_TEMPLATE(profileIntensitiesAgainstPread, uint32_t)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(profileIntensitiesAgainstPread, double)->Unit(benchmark::kMillisecond)->MinTime(2.0);
