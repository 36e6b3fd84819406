// Fuzz target of the raw-format reader: one input is split into the main, index and
// extra files of an analysis (two little-endian u32 lengths, then the three parts),
// and the SQLite cache is generated from them, which walks every block and parses
// the header, condition, table and calibration blocks. Every array the cache then
// names is read back through the C interface in each element type, with and without
// calibration, so the data blocks at the recorded offsets and the m/z computed through
// the damaged calibrations are parsed too.
#include "fuzz/FuzzTarget.h"
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/CacheGenerator.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/operations.hpp>
#include <sqlite3.h>

#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// The array ids of the cache's first spectra, in the order the Spectra table gives them.
std::vector<std::uint64_t> arrayIds(const boost::filesystem::path& cache) {
    std::vector<std::uint64_t> ids;
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_open_v2(cache.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT ProfileMzId, ProfileIntensityId, LineIndexId, LineMzId, LineIntensityId, "
                           "LineIndexWidthId, LinePeakAreaId, LineSnrId FROM Spectra ORDER BY Id LIMIT 16",
                           -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(rows); ++c)
                if (sqlite3_column_type(rows, c) != SQLITE_NULL)
                    ids.push_back(static_cast<std::uint64_t>(sqlite3_column_int64(rows, c)));
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return ids;
}

// The C interface's defined error, shown like the generator's.
void lastErrorRejected() {
    char text[512] = "";
    vanteq_get_last_error_string(text, sizeof text);
    mivo::fuzz::rejected(std::runtime_error(text));
}

// A decompressed array may legitimately hold far more values than its bytes; the
// library serves those, but reading them would only measure memory bandwidth here.
constexpr std::uint64_t MAX_READ_ELEMENTS = 1u << 16;

void readArrays(const boost::filesystem::path& analysis, const std::vector<std::uint64_t>& ids) {
    for (int rawCalibration : {0, 1}) {
        const std::uint64_t storage = vanteq_array_open_storage(rawCalibration, analysis.string().c_str());
        if (storage == 0) {
            lastErrorRejected();
            continue;
        }
        for (std::uint64_t id : ids) {
            std::uint64_t count = 0;
            if (!vanteq_array_get_num_elements(storage, id, &count)) {
                lastErrorRejected();
                continue;
            }
            if (count > MAX_READ_ELEMENTS)
                continue;
            std::vector<double> d(count + 1);
            std::vector<float> f(count + 1);
            std::vector<std::uint32_t> u(count + 1);
            if (!vanteq_array_read_double(storage, id, d.data()) || !vanteq_array_read_float(storage, id, f.data()) ||
                !vanteq_array_read_uint32(storage, id, u.data()))
                lastErrorRejected();
        }
        vanteq_array_close_storage(storage);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mivo::fuzz::scratchDirectory;
    mivo::fuzz::InputSplitter in(data, size);
    const std::uint32_t mainSize = in.u32();
    const std::uint32_t indexSize = in.u32();
    const std::string main = in.take(mainSize);
    const std::string index = in.take(indexSize);
    const std::string extra = in.rest();
    const auto write = [](const char* name, const std::string& bytes) {
        mivo::fuzz::writeScratchFile(scratchDirectory() / name, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size());
    };
    write("analysis.zor", main);
    write("analysis.zor_idx", index);
    write("analysis.zor_xtr", extra);
    const boost::filesystem::path cache = scratchDirectory() / "analysis.sqlite";
    boost::filesystem::remove(cache);
    try {
        CppSQLite3DB db;
        db.openFile(cache.string());
        db.executeUpdate("BEGIN TRANSACTION");
        { mivo::io::vanteq::CacheGenerator generator(scratchDirectory() / "analysis.zor", db, true, {}); }
        db.executeUpdate("COMMIT");
    } catch (const std::exception& e) {
        // A damaged analysis's defined error.
        mivo::fuzz::rejected(e);
        return 0;
    }
    // The cache lies where the library looks for it, so opening a storage re-uses it.
    readArrays(scratchDirectory() / "analysis.zor", arrayIds(cache));
    return 0;
}
