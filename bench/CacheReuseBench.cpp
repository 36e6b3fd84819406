// Cost of deciding that an existing SQLite cache may be used again (open, three reads of
// Info, three file sizes), directly and through the cache file-name export, against a
// ceiling of one millisecond per call and beside the bare open-and-read of Info.
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/Vanteq.h"
#include "io/vanteq/zorlib/ZORFileNames.h"
#include "sqlite/CppSQLite3.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace {

const double kCeilingSeconds = 1e-3;

// An analysis directory with three raw files and a valid cache of them.
class ReusableAnalysis {
public:
    // The name pattern gets eight random hex digits, so concurrent runs do not share a directory;
    // every file the fixture makes lies under it.
    ReusableAnalysis() : dir_(fs::temp_directory_path() / fs::unique_path("cache-reuse-%%%%-%%%%")) {
        fs::create_directory(dir_);
        const std::string names[] = {mivo::io::ZOR_MAIN_FILE_NAME, mivo::io::ZOR_INDEX_FILE_NAME,
                                     mivo::io::ZOR_EXTRA_FILE_NAME};
        // 1048576, 65536 and 262144 bytes for main, index and extra; the same array later fills
        // the Info row, so the recorded sizes match the files on disk.
        const std::size_t sizes[] = {1 << 20, 1 << 16, 1 << 18};
        for (int i = 0; i < 3; ++i) {
            fs::ofstream out(dir_ / names[i], std::ios::binary);
            out << std::string(sizes[i], '\x01');
        }
        CppSQLite3DB db;
        db.openFile((dir_ / "analysis.sqlite").string());
        db.executeUpdate("CREATE TABLE RequestedVariables (RequestedVariable TEXT PRIMARY KEY);"
                         "CREATE TABLE Info (SchemaVersion text,Compressor text,ZORSize integer,IDXSize integer,"
                         "XTRSize integer,AllVariables boolean);");
        // Columns are named because their order here differs from the table's: Compressor comes
        // after the three sizes. AllVariables is 0, and RequestedVariables stays empty.
        const std::string insert = "INSERT INTO Info (SchemaVersion, ZORSize, IDXSize, XTRSize, Compressor, "
                                   "AllVariables) VALUES ('1.6.2c'," +
                                   std::to_string(sizes[0]) + "," + std::to_string(sizes[1]) + "," +
                                   std::to_string(sizes[2]) + ",'none',0)";
        db.executeUpdate(insert.c_str());
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ReusableAnalysis() {
        boost::system::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Both totals are divided by the same iteration count, since each iteration makes one measured
// call and one peer call. For example, 0.5 s over 1000 iterations gives 500 us per call and a
// ratio of 0.5 to the ceiling.
void report(benchmark::State& state, double seconds, double peerSeconds) {
    const double perCall = seconds / static_cast<double>(state.iterations());
    state.counters["us_per_call"] = perCall * 1e6;
    state.counters["ceiling_us"] = kCeilingSeconds * 1e6;
    state.counters["ratio_vs_ceiling"] = perCall / kCeilingSeconds;
    state.counters["bare_open_read_us"] = peerSeconds / static_cast<double>(state.iterations()) * 1e6;
}

double bareOpenAndRead(const fs::path& cache) {
    const auto t0 = std::chrono::steady_clock::now();
    CppSQLite3DB db;
    db.openFile(cache.string());
    // The value is handed to DoNotOptimize so that the compiler cannot discard it; the second
    // argument, 0, is what a NULL field would yield.
    benchmark::DoNotOptimize(db.queryScalarInt("SELECT AllVariables FROM Info", 0));
    // Closing falls inside the timed span, as releasing the handle does in the life-cycle case, so
    // the two times cover like work.
    db.closeDatabase();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void reuseThroughTheLifeCycle(benchmark::State& state) {
    ReusableAnalysis analysis;
    const fs::path cache = analysis.dir() / "analysis.sqlite";
    mivo::io::Vanteq::VariablesPrefs prefs;
    double seconds = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fs::path cachePath;
        // Starts as true, and the path as empty, so the check below passes only if the call sets
        // both.
        bool temporary = true;
        auto db = mivo::io::Vanteq::getValidSQLiteCache(analysis.dir(), cachePath, &temporary, prefs);
        db.reset();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (cachePath != cache || temporary)
            throw std::runtime_error("the cache was not used again");
        // Runs after the clock has been read, so it adds nothing to the measured seconds, and
        // alternates with the measured call so that both meet similar machine conditions.
        peer += bareOpenAndRead(cache);
    }
    report(state, seconds, peer);
}

void reuseThroughTheExport(benchmark::State& state) {
    ReusableAnalysis analysis;
    const fs::path cache = analysis.dir() / "analysis.sqlite";
    char buffer[4096];
    double seconds = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const uint32_t result = vanteq_get_sqlite_cache_filename(buffer, sizeof buffer, analysis.dir().c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Success here means that the returned value equals the buffer size passed in and that the
        // buffer holds the fixture's own cache path.
        if (result != sizeof buffer || cache.string() != buffer)
            throw std::runtime_error("the export failed");
        peer += bareOpenAndRead(cache);
    }
    report(state, seconds, peer);
}

} // namespace

// The library's own time column spans the whole loop body, peer and check included; the cost of
// the call alone is in the counters.
BENCHMARK(reuseThroughTheLifeCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(reuseThroughTheExport)->Unit(benchmark::kMicrosecond);
