// Fuzz target of the raw-format reader: one input is split into the main, index and
// extra files of an analysis (two little-endian u32 lengths, then the three parts),
// and the SQLite cache is generated from them, which walks every block and parses
// the header, condition, table and calibration blocks.
#include "fuzz/FuzzTarget.h"
#include "io/vanteq/CacheGenerator.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/operations.hpp>

#include <exception>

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
    }
    return 0;
}
