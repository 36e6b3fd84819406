// A stand-in for the cache generator in the tests of the cache life cycle: it writes
// only what the validity checks read (the Info row and RequestedVariables, in the
// cache schema's form), counts its runs and can be told to fail or to dawdle.
// Header-only; users link mivo_vanteq (which brings the SQL wrapper).
#pragma once

#include "io/vanteq/SQLiteCache.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unordered_set>

namespace mivo { namespace test {

class CacheContentsStub {
public:
    CacheContentsStub() {
        previous_ = io::setCacheContentWriterForTests(
            [this](const boost::filesystem::path& zor, CppSQLite3DB& db, bool all,
                   const std::unordered_set<std::string>& requested) { write(zor, db, all, requested); });
    }
    ~CacheContentsStub() { io::setCacheContentWriterForTests(previous_); }
    CacheContentsStub(const CacheContentsStub&) = delete;
    CacheContentsStub& operator=(const CacheContentsStub&) = delete;

    int generations() const { return generations_; }
    // Runs inside the transaction once the tables exist, before the Info row is written.
    std::function<void()> beforeInfo;

private:
    void write(const boost::filesystem::path& zor, CppSQLite3DB& db, bool all,
               const std::unordered_set<std::string>& requested) {
        ++generations_;
        db.executeUpdate("CREATE TABLE RequestedVariables (RequestedVariable TEXT PRIMARY KEY);");
        db.executeUpdate("CREATE TABLE Info (SchemaVersion text,Compressor text,ZORSize integer,IDXSize integer,"
                         "XTRSize integer,AllVariables boolean);");
        for (const std::string& name : requested) {
            CppSQLite3Statement insert = db.prepareStatement("INSERT INTO RequestedVariables VALUES (?)");
            insert.bindText(1, name.c_str());
            insert.executeUpdate();
        }
        if (beforeInfo)
            beforeInfo();
        boost::filesystem::path idx = zor, xtr = zor;
        idx.replace_extension("zor_idx");
        xtr.replace_extension("zor_xtr");
        const std::string sql = "INSERT INTO Info (SchemaVersion, ZORSize, IDXSize, XTRSize, Compressor, "
                                "AllVariables) VALUES ('1.6.2c'," +
                                std::to_string(boost::filesystem::file_size(zor)) + "," +
                                std::to_string(boost::filesystem::file_size(idx)) + "," +
                                std::to_string(boost::filesystem::file_size(xtr)) + ",'stub'," +
                                (all ? "1" : "0") + ")";
        db.executeUpdate(sql.c_str());
    }

    std::atomic<int> generations_{0};
    io::CacheContentWriter previous_;
};

}} // namespace mivo::test
