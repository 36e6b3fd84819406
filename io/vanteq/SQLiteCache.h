// The life cycle of an analysis's SQLite cache after it leaves Vanteq::getValidSQLiteCache:
// the shared handles that close the connection, and for a cache in the temporary
// directory also delete its file, when their last holder lets go.
#pragma once

#include <boost/filesystem/path.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

class CppSQLite3DB;

namespace mivo { namespace io {

// Closes a connection without ever throwing; failures are logged. Null is accepted.
void closeQuietly(CppSQLite3DB* db) noexcept;
// Removes a file without ever throwing; failures are logged.
void removeQuietly(const boost::filesystem::path& path) noexcept;

// Deleter of a cache beside the raw files: the file stays.
struct CacheCloser {
    void operator()(CppSQLite3DB* db) const noexcept;
};

// Deleter of a cache in the temporary directory: closes, then deletes the file it holds.
class CacheDeleter {
public:
    CacheDeleter() = default;
    explicit CacheDeleter(const boost::filesystem::path& path);
    CacheDeleter(const CacheDeleter& other);
    CacheDeleter& operator=(const CacheDeleter& other);
    CacheDeleter(CacheDeleter&&) noexcept = default;
    CacheDeleter& operator=(CacheDeleter&&) noexcept = default;

    void operator()(CppSQLite3DB* db) const noexcept;

private:
    std::unique_ptr<boost::filesystem::path> path_;
};

void makePersistentCacheHandle(std::shared_ptr<CppSQLite3DB>& handle, std::unique_ptr<CppSQLite3DB> db);
// Should making the handle fail, the deleter has already run: the file is gone.
void makeTemporaryCacheHandle(std::shared_ptr<CppSQLite3DB>& handle, std::unique_ptr<CppSQLite3DB> db,
                              const boost::filesystem::path& path);

// The directory in which caches of write-protected analyses are made: $TMPDIR, else "/tmp".
boost::filesystem::path temporaryCacheDirectory();

// Test seams. The content writer fills a new cache inside its transaction (by default
// the cache generator); the write probe tells whether the file a cache beside the raw
// files is built in can be written there (by default: by creating and writing it). Each
// setter returns the one it replaces; an empty function restores the default.
typedef std::function<void(const boost::filesystem::path& zorPath, CppSQLite3DB& db, bool allVariables,
                           const std::unordered_set<std::string>& requestedVariables)>
    CacheContentWriter;
typedef std::function<bool(const boost::filesystem::path& cachePath)> CacheWriteProbe;
CacheContentWriter setCacheContentWriterForTests(CacheContentWriter writer);
CacheWriteProbe setCacheWriteProbeForTests(CacheWriteProbe probe);
// How long a request waits for another process's check or generation of the same
// analysis (by default a minute); returns the wait it replaces.
std::chrono::milliseconds setCacheLockWaitForTests(std::chrono::milliseconds wait);

}} // namespace mivo::io
