// What a cache generation reads from disk when none of the raw files is in the page
// cache, against what it needs: the bytes of the blocks it parses and of the 8-byte
// heads of the blocks it passes over, rounded out to whole pages (its peer: no reader
// can fetch less from the disk). For spectra of 10^3, 10^4 and 10^5 points (a profile block
// of about a byte per point, as compressed profiles are), analyses of three sizes a decade
// apart are generated through the C interface after each raw file's pages are dropped
// (posix_fadvise DONTNEED); the counters give, per size, the bytes read (the process's
// read_bytes), the needed pages, their ratio, the time per spectrum and the growth of the
// resident set, and the log-log slopes of bytes read and of time over the spectrum count.
// MIVO_BENCH_COLD_SCALE multiplies the spectrum counts (default 1: about 300 MB for the largest).
#include "bench/BenchSupport.h"
#include "io/vanteq-c/vanteq.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace test = mivo::test;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kPage = 4096;
constexpr int kRuns = 3;

uint32_t scale() {
    const long v = mivo::bench::integerFromEnvironment("MIVO_BENCH_COLD_SCALE", 1);
    return v > 0 ? static_cast<uint32_t>(v) : 1;
}

// The byte ranges of one file that a generation has to read.
class NeededPages {
public:
    void add(uint64_t offset, uint64_t n) {
        bytes_ += n;
        for (uint64_t p = offset / kPage; n > 0 && p <= (offset + n - 1) / kPage; ++p)
            pages_.insert(p);
    }
    uint64_t bytes() const { return bytes_; }
    uint64_t pageBytes() const { return pages_.size() * kPage; }

private:
    uint64_t bytes_ = 0;
    std::set<uint64_t> pages_;
};

// One segment and n spectra, each a spectrum condition with one variable, a quick-info record
// with a calibration blob, and a profile block of `points` bytes.
struct Analysis {
    test::TempDir dir;
    test::ZorWrittenAnalysis files;
    uint32_t spectra = 0;
    uint64_t fileBytes = 0;
    uint64_t neededBytes = 0;
    uint64_t neededPageBytes = 0;

    Analysis(uint32_t n, uint32_t points) : spectra(n) {
        test::ZorAnalysis a;
        a.header.description->family = 1;
        test::ZorVariableDescription energy;
        energy.variableIndex = 40;
        energy.typeCode = 10;
        energy.texts = {"Collision_Energy_Act", "MS/MS", "Collision energy", "", "%.1f", "eV"};
        a.header.variables->push_back(energy);
        test::ZorSegment segment;
        test::ZorTable keyed;
        keyed.type = 0x0D;
        keyed.entries.push_back(test::ZorTableEntry::ofDouble(40, 10.0));
        segment.tables.push_back(keyed);
        a.blocks.push_back(segment);
        const std::string profileBytes(points, '\x5a');
        for (uint32_t i = 1; i <= n; ++i) {
            test::ZorSpectrum s;
            s.number = i;
            test::ZorTable own;
            own.entries.push_back(test::ZorTableEntry::ofDouble(40, 20.0 + i % 7));
            s.tables.push_back(own);
            test::ZorQuickInfo q;
            q.retentionTime = 1000 * i;
            q.upperIndex = float(points - 1);
            q.maximumIntensity = 1000.0f;
            q.summedIntensity = 50000.0f;
            s.quickInfo = q;
            a.blocks.push_back(s);
            a.blocks.push_back(test::profileSpectrumBlock(test::ZorProfileSpectrum::compressed(6, profileBytes)));
        }
        files = test::ZorAnalysisWriter::write(a, dir.path());

        // The main file's walks parse the header, the compression information and the conditions and
        // pass over every other block after its head; the index and extra walks parse every entry.
        NeededPages main, index, extra;
        for (const test::ZorSpan& span : files.mainSpans) {
            if (!span.topLevel)
                continue;
            const bool parsed = span.type == 0x3001 || span.type == 0x4003 || span.type == 0x0024 ||
                                span.type == 0x2001 || span.type == 0x2002;
            main.add(span.offset, parsed ? span.size : 8);
        }
        index.add(0, fs::file_size(files.index));
        extra.add(0, fs::file_size(files.extra));
        fileBytes = fs::file_size(files.main) + fs::file_size(files.index) + fs::file_size(files.extra);
        neededBytes = main.bytes() + index.bytes() + extra.bytes();
        neededPageBytes = main.pageBytes() + index.pageBytes() + extra.pageBytes();
    }
};

// Written back and dropped from the page cache.
void dropFromPageCache(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + file.string());
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// A field of a /proc/self file ("read_bytes: 123", "VmHWM:  456 kB").
uint64_t procField(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string key;
    uint64_t value = 0;
    while (in >> key) {
        if (key == name && in >> value)
            return value;
        in.ignore(1 << 20, '\n');
    }
    throw std::runtime_error(std::string("no ") + name + " in " + file);
}

struct Cold {
    double seconds = 0;
    uint64_t readBytes = 0;
    uint64_t rssGrowthBytes = 0;
};

Cold generateCold(const Analysis& a) {
    fs::remove(a.dir.path() / "analysis.sqlite");
    for (const fs::path& f : {a.files.main, a.files.index, a.files.extra})
        dropFromPageCache(f);
    // The peak resident set restarts from the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const uint64_t rssBefore = procField("/proc/self/status", "VmRSS:");
    const uint64_t readBefore = procField("/proc/self/io", "read_bytes:");
    char name[4096];
    const auto t0 = Clock::now();
    const uint32_t length = vanteq_get_sqlite_cache_filename(name, sizeof name, a.dir.path().c_str());
    const auto t1 = Clock::now();
    if (length == 0)
        throw std::runtime_error("generation failed");
    Cold c;
    c.seconds = std::chrono::duration<double>(t1 - t0).count();
    c.readBytes = procField("/proc/self/io", "read_bytes:") - readBefore;
    const uint64_t peak = procField("/proc/self/status", "VmHWM:");
    c.rssGrowthBytes = peak > rssBefore ? 1024 * (peak - rssBefore) : 0;
    return c;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The least-squares slope of log y over log x.
double logLogSlope(const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += std::log(x[i]) / x.size(), my += std::log(y[i]) / y.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (std::log(x[i]) - mx) * (std::log(y[i]) - my);
        sxx += (std::log(x[i]) - mx) * (std::log(x[i]) - mx);
    }
    return sxy / sxx;
}

void BM_ColdGeneration(benchmark::State& state) {
    const uint32_t points = static_cast<uint32_t>(state.range(0));
    // About 3, 30 and 300 MB of main file at scale 1.
    const uint64_t largest = 300000000ull * scale() / points;
    const std::vector<uint32_t> sizes = {static_cast<uint32_t>(largest / 100), static_cast<uint32_t>(largest / 10),
                                         static_cast<uint32_t>(largest)};
    std::vector<double> n, readBytes, seconds;
    for (auto _ : state) {
        for (size_t k = 0; k < sizes.size(); ++k) {
            const Analysis a(sizes[k], points);
            std::vector<Cold> runs;
            for (int r = 0; r < kRuns; ++r)
                runs.push_back(generateCold(a));
            std::vector<double> s, b, rss;
            for (const Cold& c : runs)
                s.push_back(c.seconds), b.push_back(double(c.readBytes)), rss.push_back(double(c.rssGrowthBytes));
            const double read = median(b);
            const std::string at = "_" + std::to_string(sizes[k]);
            state.counters["files_MB" + at] = a.fileBytes / 1e6;
            state.counters["needed_MB" + at] = a.neededBytes / 1e6;
            state.counters["needed_pages_MB" + at] = a.neededPageBytes / 1e6;
            state.counters["read_MB" + at] = read / 1e6;
            state.counters["read_over_needed_pages" + at] = read / a.neededPageBytes;
            state.counters["us_per_spectrum" + at] = 1e6 * median(s) / sizes[k];
            state.counters["read_B_per_spectrum" + at] = read / sizes[k];
            state.counters["rss_growth_MB" + at] = median(rss) / 1e6;
            n.push_back(sizes[k]);
            readBytes.push_back(std::max(read, 1.0));
            seconds.push_back(median(s));
        }
    }
    state.counters["slope_read_bytes"] = logLogSlope(n, readBytes);
    state.counters["slope_time"] = logLogSlope(n, seconds);
}

BENCHMARK(BM_ColdGeneration)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
