// Array reads through the C interface (count, then read, one array at a time) against
// their ceilings, side by side in one run: for a read in the stored type the faster of
// pread and a copy out of the file mapped in memory, for as many bytes; for a converted
// read that plus a plain conversion loop; for compressed profiles the decoder alone
// writing into a plain buffer. Analyses come from the test-side writer and are in the
// page cache once written: 40 profiles of 10^5 points per stored type and compressor,
// and 100,000 profiles of 1,000 points for the per-call overhead.
#include "bench/BenchSupport.h"
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/ArrayId.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using mivo::bench::lastError;

namespace test = mivo::test;
namespace compression = mivo::compression;
using Clock = std::chrono::steady_clock;

// Added to a profile block's offset, this gives the position of its first stored value, so both
// ceilings copy the values alone and no block head.
constexpr uint64_t kScanHeadBytes = 44; // the scan block's head before its values

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A profile as instruments record it: a noisy baseline, zero stretches and peaks far above
// the baseline; all values are exact in a float.
std::vector<uint32_t> syntheticProfile(uint32_t points, uint32_t seed) {
    // The seed fixes the whole profile: the analyses pass the spectrum number, so neighbouring
    // spectra differ while every run measures the same data.
    std::mt19937 random(seed);
    std::vector<uint32_t> values(points);
    // The baseline goes in stretches of 4,000 points, of which the first of every three is zero: 0
    // to 3999 are 0, 4000 to 11999 lie between 200 and 239, and 12000 starts the next zero
    // stretch. A profile of 1,000 points never leaves the first stretch, so it is zero except
    // where peaks fall.
    for (uint32_t i = 0; i < points; ++i)
        values[i] = ((i / 4000) % 3 == 0) ? 0 : 200 + random() % 40;
    // One peak per 500 points: 200 in a profile of 100,000 points, 2 in one of 1,000, none below
    // 500.
    for (uint32_t peak = 0; peak < points / 500; ++peak) {
        const uint32_t centre = random() % points;
        const double height = 1000.0 + random() % 200000;
        // A peak spans 41 points and falls from its full height at k = 0 to height / 21 at k = 20
        // or -20, since 1 + 0.05 * 400 = 21. Overlapping peaks add up.
        for (int k = -20; k <= 20; ++k) {
            // Signed 64-bit arithmetic lets a position before the start go negative instead of
            // wrapping round: centre 5 with k = -20 gives -15, which the range test below drops.
            const int64_t at = int64_t(centre) + k;
            if (at >= 0 && at < int64_t(points))
                values[at] += static_cast<uint32_t>(height / (1.0 + 0.05 * k * k));
        }
    }
    return values;
}

template <class T>
std::string bytesOf(const std::vector<uint32_t>& values) {
    // The range constructor converts each value to T, so the bytes taken below are those of the
    // stored type and not of the 32-bit source.
    std::vector<T> v(values.begin(), values.end());
    // The explicit length keeps the zero bytes, which the profiles are full of; without it the
    // string would end at the first one.
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// One segment of profile spectra, each stored raw in the data type (6, 9, 10) or, with a
// compressor, compressed as 32-bit unsigned values.
class ProfileAnalysis {
public:
    ProfileAnalysis(uint32_t spectra, uint32_t points, uint8_t dataType,
                    std::shared_ptr<compression::ICompressor> compressor = nullptr)
        : points_(points), dataType_(dataType), compressor_(std::move(compressor)) {
        test::ZorAnalysis analysis;
        if (compressor_)
            analysis.compression = std::vector<test::ZorCompressionEntry>{
                {test::storedCompressorGuid(compressor_->GetIdString()), compressor_->GetDescription()}};
        test::ZorSegment segment;
        segment.number = 1;
        // The segment must be block 0. Each spectrum s then adds its own block at index 2s - 1 and
        // its profile at 2s, and the offset loop at the end of the constructor relies on this
        // order.
        analysis.blocks.emplace_back(std::in_place_type<test::ZorSegment>, segment);
        for (uint32_t s = 1; s <= spectra; ++s) {
            test::ZorSpectrum spectrum;
            spectrum.number = s;
            test::ZorQuickInfo q;
            q.retentionTime = s;
            spectrum.quickInfo = q;
            analysis.blocks.emplace_back(std::in_place_type<test::ZorSpectrum>, spectrum);
            const std::vector<uint32_t> values = syntheticProfile(points, s);
            test::ZorProfileSpectrum p;
            if (compressor_) {
                // The values are compressed here once, and the same bytes go both into the file
                // and into packed_, so the exports and the bare decoder work on identical input.
                uint8_t* packed = nullptr;
                uint32_t packedBytes = 0;
                compressor_->CompressUInt32(values.data(), points, &packed, &packedBytes);
                packed_.emplace_back(packed, packed + packedBytes);
                p = test::ZorProfileSpectrum::compressed(6, std::string(packed, packed + packedBytes));
            } else {
                p.dataType = dataType;
                p.elementSize = dataType == 10 ? 8 : 4;
                // This counts values, not bytes: 100,000 points make 400,000 bytes of data for
                // types 6 and 9, and 800,000 for type 10.
                p.dataSize = points;
                p.data = dataType == 6 ? bytesOf<uint32_t>(values)
                                       : dataType == 9 ? bytesOf<float>(values) : bytesOf<double>(values);
            }
            analysis.blocks.push_back(test::profileSpectrumBlock(p));
        }
        files_ = test::ZorAnalysisWriter::write(analysis, dir_.path());
        // Picks the profile blocks only: with 40 spectra there are 81 blocks, and the profiles sit
        // at indexes 2, 4, up to 80.
        for (std::size_t b = 2; b < analysis.blocks.size(); b += 2)
            offsets_.push_back(files_.blockOffsets[b]);
        // The cache is generated here, not in the first measured iteration.
        char cache[4096];
        vanteq_get_sqlite_cache_filename(cache, sizeof cache, dir_.path().string().c_str());
    }

    std::string dir() const { return dir_.path().string(); }
    std::string main() const { return files_.main.string(); }
    const std::vector<uint64_t>& offsets() const { return offsets_; }
    uint32_t points() const { return points_; }
    // The size of one profile uncompressed. It equals the bytes in the file only for an analysis
    // made without a compressor, the only kind the copy ceilings are run on.
    uint64_t valueBytes() const { return uint64_t(points_) * (dataType_ == 10 ? 8 : 4); }
    compression::ICompressor& compressor() const { return *compressor_; }
    const std::vector<std::vector<uint8_t>>& packed() const { return packed_; }

private:
    test::TempDir dir_;
    test::ZorWrittenAnalysis files_;
    std::vector<uint64_t> offsets_;
    uint32_t points_;
    uint8_t dataType_;
    std::shared_ptr<compression::ICompressor> compressor_;
    // In the same spectrum order as offsets_; empty when there is no compressor.
    std::vector<std::vector<uint8_t>> packed_;
};

// Analyses made on first use, so that a filter builds only those it runs.
const ProfileAnalysis& rawAnalysis(uint8_t dataType) {
    // Kept until the program ends, so benchmarks on the same type share one analysis: storedUInt32
    // and both conversions from uint32 all use the one for type 6.
    static std::map<uint8_t, std::unique_ptr<ProfileAnalysis>> made;
    std::unique_ptr<ProfileAnalysis>& a = made[dataType];
    if (!a)
        a.reset(new ProfileAnalysis(40, 100000, dataType));
    return *a;
}

template <class C>
const ProfileAnalysis& compressedAnalysis() {
    // One static per compressor class, so the uint32 and double reads of a compressor share the
    // same file and the same packed bytes.
    static ProfileAnalysis a(40, 100000, 6, std::make_shared<C>());
    return a;
}

const ProfileAnalysis& smallSpectraAnalysis() {
    // 10^8 points in all, or 400 MB of stored values, which is why this is built only when its
    // benchmark runs.
    static ProfileAnalysis a(100000, 1000, 6);
    return a;
}

// Declared without a general definition, so a T that has no export below fails at link time. A
// result of 1 means success.
template <class T> int32_t readExport(uint64_t h, uint64_t id, T* d);
template <> int32_t readExport<uint32_t>(uint64_t h, uint64_t id, uint32_t* d) { return vanteq_array_read_uint32(h, id, d); }
template <> int32_t readExport<float>(uint64_t h, uint64_t id, float* d) { return vanteq_array_read_float(h, id, d); }
template <> int32_t readExport<double>(uint64_t h, uint64_t id, double* d) { return vanteq_array_read_double(h, id, d); }

// The main file, opened for pread and mapped in memory.
class CeilingFile {
public:
    // If opening, fstat or mapping fails, map_ stays null and ok() is false; callers must check
    // ok() before using pread or copy.
    explicit CeilingFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
        struct stat st;
        if (fd_ < 0 || ::fstat(fd_, &st) != 0)
            return;
        size_ = static_cast<std::size_t>(st.st_size);
        void* m = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        // mmap reports failure with MAP_FAILED, which is not null, so it is turned into null for
        // ok() and the destructor to test.
        map_ = m == MAP_FAILED ? nullptr : static_cast<const char*>(m);
    }
    ~CeilingFile() {
        if (map_)
            ::munmap(const_cast<char*>(map_), size_);
        // Tested apart from the mapping, because the descriptor may be open although the mapping
        // failed.
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return map_ != nullptr; }
    // A short read counts as a failure too, so a timed pass has always copied the full n bytes.
    bool pread(void* dst, uint64_t n, uint64_t at) const {
        return ::pread(fd_, dst, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    // The range from at to at + n must lie inside the mapped file; nothing here checks it.
    void copy(void* dst, uint64_t n, uint64_t at) const { std::memcpy(dst, map_ + at, n); }

private:
    int fd_;
    std::size_t size_ = 0;
    const char* map_ = nullptr;
};

// Times of one pass over all arrays, summed over the iterations.
struct Passes {
    // Totals in seconds, which the counters later divide by arrays and iterations. A benchmark
    // fills only the passes it times; the others stay 0.
    double ours = 0, count = 0, pread = 0, mapped = 0, convert = 0, decoder = 0;
};

// Counts, then reads every profile of the analysis as T through the exports; false on failure.
template <class T>
bool readThroughExports(benchmark::State& state, uint64_t handle, const ProfileAnalysis& a, std::vector<T>& dest,
                        uint64_t& checksum) {
    for (const uint64_t offset : a.offsets()) {
        const uint64_t id = mivo::io::makeArrayId(offset, mivo::io::ProfileIntensityId);
        uint64_t count = 0;
        // The count is compared before the read because dest has room for exactly points() values.
        // The short-circuit keeps the read from running when the count failed or differs.
        if (vanteq_array_get_num_elements(handle, id, &count) != 1 || count != a.points() ||
            readExport<T>(handle, id, dest.data()) != 1) {
            state.SkipWithError(lastError().c_str());
            return false;
        }
        // Taking one value per array makes the result of each read used, and gives the compressed
        // benchmarks a sum to compare with the decoder's.
        checksum += static_cast<uint64_t>(dest[count / 2]);
    }
    return true;
}

// The two ceilings of copying the stored bytes of every array into one buffer.
bool ceilingPasses(benchmark::State& state, const CeilingFile& file, const ProfileAnalysis& a, char* buffer,
                   Passes& p) {
    const uint64_t n = a.valueBytes();
    const auto t0 = Clock::now();
    for (const uint64_t offset : a.offsets())
        if (!file.pread(buffer, n, offset + kScanHeadBytes)) {
            state.SkipWithError("pread failed");
            return false;
        }
    const auto t1 = Clock::now();
    for (const uint64_t offset : a.offsets()) {
        file.copy(buffer, n, offset + kScanHeadBytes);
        // Makes the compiler assume the buffer is read, so it cannot drop copies that the next one
        // overwrites. The pread loop needs no such barrier, being a system call.
        benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    // Added only once both passes are complete, so a failed pread leaves the totals as they were.
    p.pread += seconds(t0, t1);
    p.mapped += seconds(t1, t2);
    return true;
}

void report(benchmark::State& state, const Passes& p, std::size_t arrays, double ceiling, const char* ceilingName) {
    // Figures are per array: 40 arrays over 10 iterations with 0.02 s in ours give 1e6 * 0.02 /
    // 400 = 50 us. With a ceiling of 40 us the ratio is 0.8; 1 means the ceiling is reached.
    const double n = static_cast<double>(arrays) * static_cast<double>(state.iterations());
    state.counters["ours_us"] = 1e6 * p.ours / n;
    state.counters[ceilingName] = 1e6 * ceiling / n;
    state.counters["ratio"] = ceiling / p.ours;
}

// A read in the stored type S, or converted from S to T, against the ceiling; perCall adds the
// per-call overhead and a pass of the count export alone (every call loads another block).
template <class S, class T>
void readAgainstCeiling(benchmark::State& state, const ProfileAnalysis& a, bool perCall = false) {
    const uint64_t handle = vanteq_array_open_storage(1, a.dir().c_str());
    CeilingFile file(a.main());
    if (handle == 0 || !file.ok()) {
        state.SkipWithError(handle == 0 ? lastError().c_str() : "cannot map the main file");
        return;
    }
    std::vector<T> dest(a.points());
    // S must be the type the analysis stores, because ceilingPasses writes valueBytes() raw bytes
    // into this buffer and the conversion loop reads them back as S.
    std::vector<S> stored(a.points());
    std::vector<T> converted(a.points());
    Passes p;
    uint64_t checksum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!readThroughExports(state, handle, a, dest, checksum))
            break;
        const auto t1 = Clock::now();
        if (!ceilingPasses(state, file, a, reinterpret_cast<char*>(stored.data()), p))
            break;
        const auto t2 = Clock::now();
        if (!std::is_same<S, T>::value) {
            // The buffer still holds the last profile copied. Converting it once per array does as
            // many conversions as the exports did, without another read from the file.
            for (std::size_t k = 0; k < a.offsets().size(); ++k) {
                for (std::size_t i = 0; i < stored.size(); ++i)
                    converted[i] = static_cast<T>(stored[i]);
                benchmark::ClobberMemory();
            }
        }
        const auto t3 = Clock::now();
        if (perCall) {
            for (const uint64_t offset : a.offsets()) {
                uint64_t count = 0;
                vanteq_array_get_num_elements(handle, mivo::io::makeArrayId(offset, mivo::io::ProfileIntensityId),
                                              &count);
                checksum += count;
            }
        }
        const auto t4 = Clock::now();
        // The pread and mapped times were already added inside ceilingPasses. An iteration that
        // breaks off earlier adds nothing here.
        p.ours += seconds(t0, t1);
        p.convert += seconds(t2, t3);
        p.count += seconds(t3, t4);
    }
    vanteq_array_close_storage(handle);
    benchmark::DoNotOptimize(checksum);
    const double n = static_cast<double>(a.offsets().size()) * static_cast<double>(state.iterations());
    // The faster copy is chosen from the totals, not per iteration: pread 0.010 s, mapped 0.008 s
    // and convert 0.004 s give 0.012 s. For equal types convert is only the gap between two clock
    // readings.
    const double ceiling = std::min(p.pread, p.mapped) + p.convert;
    state.counters["pread_us"] = 1e6 * p.pread / n;
    state.counters["mmap_us"] = 1e6 * p.mapped / n;
    if (!std::is_same<S, T>::value)
        state.counters["convert_us"] = 1e6 * p.convert / n;
    if (perCall) {
        // What a call costs beyond moving the data: 0.15 s against a ceiling of 0.05 s over
        // 100,000 arrays in one iteration is 1,000 ns.
        state.counters["overhead_ns"] = 1e9 * (p.ours - ceiling) / n;
        state.counters["count_only_ns"] = 1e9 * p.count / n;
    }
    report(state, p, a.offsets().size(), ceiling, "ceiling_us");
}

// In these wrappers the first template type has to match the data type number: uint32_t for 6,
// float for 9, double for 10.
void storedUInt32(benchmark::State& s) { readAgainstCeiling<uint32_t, uint32_t>(s, rawAnalysis(6)); }
void storedFloat(benchmark::State& s) { readAgainstCeiling<float, float>(s, rawAnalysis(9)); }
void storedDouble(benchmark::State& s) { readAgainstCeiling<double, double>(s, rawAnalysis(10)); }
void convertedUInt32ToDouble(benchmark::State& s) { readAgainstCeiling<uint32_t, double>(s, rawAnalysis(6)); }
void convertedUInt32ToFloat(benchmark::State& s) { readAgainstCeiling<uint32_t, float>(s, rawAnalysis(6)); }
void convertedFloatToDouble(benchmark::State& s) { readAgainstCeiling<float, double>(s, rawAnalysis(9)); }
// 100,000 spectra of 1,000 points.
void manySmallSpectra(benchmark::State& s) { readAgainstCeiling<uint32_t, uint32_t>(s, smallSpectraAnalysis(), true); }

// Compressed profiles read as T against the decoder alone writing into a plain buffer.
template <class C, class T>
void compressedAgainstDecoder(benchmark::State& state) {
    const ProfileAnalysis& a = compressedAnalysis<C>();
    const uint64_t handle = vanteq_array_open_storage(1, a.dir().c_str());
    if (handle == 0) {
        state.SkipWithError(lastError().c_str());
        return;
    }
    C decoder;
    std::vector<T> dest(a.points());
    std::vector<uint32_t> plain;
    Passes p;
    uint64_t checksum = 0, plainChecksum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!readThroughExports(state, handle, a, dest, checksum))
            break;
        const auto t1 = Clock::now();
        // The decoder always writes 32-bit values, whatever T is, so for double the conversion
        // counts in the exports' time but not in the ceiling. The output vector is reused from one
        // profile to the next.
        for (const std::vector<uint8_t>& bytes : a.packed()) {
            decoder.DecompressUInt32(bytes, plain);
            plainChecksum += plain[plain.size() / 2];
        }
        const auto t2 = Clock::now();
        p.ours += seconds(t0, t1);
        p.decoder += seconds(t1, t2);
    }
    vanteq_array_close_storage(handle);
    // Both sums take the middle value of each profile over the same iterations, and a double holds
    // every 32-bit integer exactly, so they must agree for either T.
    if (checksum != plainChecksum)
        state.SkipWithError("the exports and the decoder gave different values");
    report(state, p, a.offsets().size(), p.decoder, "decoder_us");
}

} // namespace

// The time the library prints covers all passes of an iteration together; the comparison is in the
// counters. The library may call a function several times to find its iteration count, and the
// static analyses are not rebuilt for that.
BENCHMARK(storedUInt32)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(storedFloat)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(storedDouble)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(convertedUInt32ToDouble)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(convertedUInt32ToFloat)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(convertedFloatToDouble)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(compressedAgainstDecoder, compression::CompressVLCImpl, uint32_t)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(compressedAgainstDecoder, compression::CompressVLCImpl, double)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(compressedAgainstDecoder, compression::CompressVariableVLI2Impl, uint32_t)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(compressedAgainstDecoder, compression::CompressVariableVLI2Impl, double)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(compressedAgainstDecoder, compression::CompressZLibImpl, uint32_t)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(compressedAgainstDecoder, compression::CompressZLibImpl, double)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A single iteration already makes 100,000 reads and several passes over as many blocks, so the
// minimum time is longer here.
BENCHMARK(manySmallSpectra)->Unit(benchmark::kMillisecond)->MinTime(2.0);
