// Where the SQLite cache of an analysis lives, when an existing one may be used again,
// how a new one is generated (one transaction, beside the raw files or in the temporary
// directory; one process at a time), and the handles that close or delete it once its
// last holder is done.
#include "io/vanteq/SQLiteCache.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/CacheGenerator.h"
#include "io/vanteq/CacheSchema.h"
#include "io/vanteq/Vanteq.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "io/vanteq/zorlib/ZORFileNames.h"
#include "io/vanteq/zorlib/ZORResource.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"
#include "sqlite/CppSQLite3.h"
#include "sysutils/Environment.h"
#include "sysutils/FileCoordination.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast/try_lexical_convert.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace fs = boost::filesystem;

namespace mivo { namespace io {

namespace {

const char* const CACHE_EXTENSION = ".sqlite";
const char* const TEMPORARY_CACHE_MODEL = "%%%%-%%%%-%%%%-%%%%-zor.sqlite";
// A cache beside the raw files is built under the cache's name followed by this and
// renamed into place once committed.
const char* const PARTIAL_CACHE_MODEL = "-%%%%-%%%%-%%%%-%%%%.partial";
// As long as SQLite waits for a busy database.
const std::chrono::milliseconds DEFAULT_CACHE_LOCK_WAIT(60000);

typedef logging::Level LogLevel;

// Records of the cache life cycle.
void logCache(LogLevel::type level, const std::string& text) {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.vanteq");
    logging::LogRecord(logger, level) << text;
}

// A path in the quoted form of log records.
std::string quoted(const fs::path& p) {
    std::ostringstream out;
    out << p;
    return out.str();
}

std::mutex& seamMutex() {
    static std::mutex m;
    return m;
}
CacheContentWriter& contentWriterSeam() {
    static CacheContentWriter writer;
    return writer;
}
CacheWriteProbe& writeProbeSeam() {
    static CacheWriteProbe probe;
    return probe;
}
std::atomic<std::chrono::milliseconds::rep>& lockWaitSeam() {
    static std::atomic<std::chrono::milliseconds::rep> wait(DEFAULT_CACHE_LOCK_WAIT.count());
    return wait;
}

void writeContents(const fs::path& zorPath, CppSQLite3DB& db, const Vanteq::VariablesPrefs& prefs) {
    CacheContentWriter writer;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        writer = contentWriterSeam();
    }
    if (writer) {
        writer(zorPath, db, prefs.mode == 2, prefs.requestedVariables);
        return;
    }
    // Its construction fills every table; its end finalises its prepared statements.
    vanteq::CacheGenerator generator(zorPath, db, prefs.mode == 2, prefs.requestedVariables);
}

// Creates the file the cache will be built in and writes a line to it: the plainest
// test that the directory takes new files. The database replaces the line.
bool probeByWriting(const fs::path& partialPath) {
    boost::system::error_code ec;
    if (!sys::createNewFile(partialPath, 0644, ec))
        return false;
    fs::ofstream probe(partialPath, std::ios::out | std::ios::trunc);
    if (probe) {
        probe << "I can write!" << std::endl;
        probe.close();
    }
    if (probe.fail()) {
        fs::remove(partialPath, ec);
        return false;
    }
    return true;
}

bool canWriteCache(const fs::path& partialPath) {
    CacheWriteProbe probe;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        probe = writeProbeSeam();
    }
    return probe ? probe(partialPath) : probeByWriting(partialPath);
}

// A name that fits the model, each "%" standing for a lower-case hexadecimal digit.
bool fitsModel(const std::string& name, const std::string& model) {
    if (name.size() != model.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool fits = model[i] == '%' ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') : c == model[i];
        if (!fits)
            return false;
    }
    return true;
}

fs::path partialCachePath(const fs::path& cachePath) {
    fs::path partial = cachePath;
    // Made apart from the cache's own name, which may hold a "%" of its own.
    partial += fs::unique_path(PARTIAL_CACHE_MODEL);
    return partial;
}

bool isPartialCacheOf(const fs::path& candidate, const fs::path& cachePath) {
    const std::string name = candidate.filename().string();
    const std::string prefix = cachePath.filename().string();
    return name.compare(0, prefix.size(), prefix) == 0 && fitsModel(name.substr(prefix.size()), PARTIAL_CACHE_MODEL);
}

// A build that its process did not finish (killed, or the machine went down) is only
// litter. Called under the lock between processes: no live build is removed.
void removeLeftoverPartialCaches(const fs::path& cachePath) {
    const fs::path directory = cachePath.has_parent_path() ? cachePath.parent_path() : fs::path(".");
    boost::system::error_code ec;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        boost::system::error_code statusError;
        if (isPartialCacheOf(it->path(), cachePath) &&
            fs::symlink_status(it->path(), statusError).type() == fs::regular_file)
            leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers) {
        logCache(LogLevel::TRACE, "Removing unfinished cache '" + quoted(leftover) + "'");
        removeQuietly(leftover);
    }
}

// What the lock between processes allows. It is taken on the analysis directory, which
// exists anyway and can be opened read-only even when it is write-protected.
enum class Coordination {
    exclusive,  // this process alone checks and replaces the cache
    none,       // the file system locks nothing: go on as a single process would
    busy        // another process kept it for the whole wait: the cache is not touched
};

Coordination coordinationOf(const sys::AdvisoryLock& lock, const fs::path& directory) {
    switch (lock.state()) {
    case sys::AdvisoryLock::State::held:
        return Coordination::exclusive;
    case sys::AdvisoryLock::State::timedOut:
        return Coordination::busy;
    case sys::AdvisoryLock::State::unavailable:
        break;
    }
    logCache(LogLevel::TRACE, "Can't lock '" + quoted(directory) + "' against other processes: " + lock.reason());
    return Coordination::none;
}

// Generations of one cache path in this process run one after the other: the second
// caller waits and then finds the first one's cache valid.
class CachePathLock {
public:
    explicit CachePathLock(const fs::path& cachePath)
        : key_(fs::absolute(cachePath).lexically_normal().string()) {
        std::unique_lock<std::mutex> lock(registryMutex());
        auto& busy = busyPaths();
        released().wait(lock, [&] { return busy.count(key_) == 0; });
        busy[key_] = true;
    }
    ~CachePathLock() {
        {
            std::lock_guard<std::mutex> lock(registryMutex());
            busyPaths().erase(key_);
        }
        released().notify_all();
    }
    CachePathLock(const CachePathLock&) = delete;
    CachePathLock& operator=(const CachePathLock&) = delete;

private:
    static std::mutex& registryMutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& released() {
        static std::condition_variable c;
        return c;
    }
    static std::map<std::string, bool>& busyPaths() {
        static std::map<std::string, bool> paths;
        return paths;
    }

    std::string key_;
};

[[noreturn]] void throwConvertedCppSQLite3Exception(const CppSQLite3Exception& e) {
    MIVO_THROW(VanteqCacheError(std::string("Caught unexpected CppSQLite3Exception: ") + e.what()));
}

// The library only deletes files it made: an old cache goes only once the main file
// is known to open as a raw file, so a wrong path never costs the caller a file.
void verifyFirstResourceHeader(const fs::path& zorPath) {
    ZORBlockedReader reader(zorPath, ZORBlockedReader::Access::sparse);
    if (reader.nextResource() == 0)
        reader.formatError("The main file holds no block.");
    reader.seek(reader.position());
    const MIVO::io::ZOR::_RESOURCE_HEADER header = MIVO::io::ZOR::readResourceHeader(reader);
    if (header.version != MIVO::io::ZOR::ZOR_BLOCK_VERSION) {
        std::ostringstream detail;
        detail << "The first block carries version 0x" << std::hex << header.version << ".";
        reader.formatError(detail.str());
    }
}

bool isCompatibleSQLiteCache(CppSQLite3DB& db, std::string& schemaVersion, bool allVariables,
                             const std::unordered_set<std::string>& requested) {
    try {
        CppSQLite3Query query = db.executeQuery("SELECT SchemaVersion FROM Info");
        if (query.isAtEnd() || query.isColumnNull(0)) {
            logCache(LogLevel::DEBUG, "The SQLite cache has no readable schema information.");
            return false;
        }
        schemaVersion = query.columnText(0);
    } catch (const CppSQLite3Exception&) {
        logCache(LogLevel::DEBUG, "The SQLite cache has no readable schema information.");
        return false;
    }
    if (schemaVersion != vanteq::CACHE_SCHEMA_VERSION) {
        logCache(LogLevel::DEBUG, "The SQLite cache has an incompatible schema version (" + schemaVersion + ").");
        return false;
    }
    if (db.queryScalarInt("SELECT AllVariables FROM Info", 0) != 0)
        return true;
    if (allVariables) {
        logCache(LogLevel::DEBUG, "Caller requests all variables, but SQLite cache has only minimal set.");
        return false;
    }
    for (const std::string& name : requested) {
        int count = 0;
        try {
            CppSQLite3Statement statement =
                db.prepareStatement("SELECT COUNT(*) From RequestedVariables WHERE RequestedVariable = ?");
            statement.bindText(1, name.c_str());
            CppSQLite3Query query = statement.executeQuery();
            count = query.columnIntOr(0, 0);
        } catch (const CppSQLite3Exception&) {
            logCache(LogLevel::DEBUG, "The SQLite cache has no readable RequestedVariables information.");
            return false;
        }
        if (count == 0) {
            logCache(LogLevel::DEBUG, "Caller requested the optional variable '" + name +
                                          "' not requested previously in the SQLite cache.");
            return false;
        }
    }
    return true;
}

bool isConsistentSQLiteCache(CppSQLite3DB& db, const fs::path& zorPath) {
    checkIfZorExists(zorPath);
    CppSQLite3Query query = db.executeQuery("SELECT ZORSize, XTRSize, IDXSize FROM Info");
    if (query.isAtEnd())
        MIVO_THROW(VanteqCacheError("Can't read consistency info from SQLite cache."));
    uint64_t zorSize = 0, xtrSize = 0, idxSize = 0;
    // A recorded size that is NULL or not a number matches no raw file: such a cache is
    // made again instead of standing in the way of the analysis until someone deletes it.
    auto readSize = [&query](int column, uint64_t& size) {
        return !query.isColumnNull(column) &&
               boost::conversion::try_lexical_convert(query.columnText(column), size);
    };
    const bool readable = readSize(0, zorSize) && readSize(1, xtrSize) && readSize(2, idxSize);
    query.finalizeQuery();
    if (!readable) {
        logCache(LogLevel::INFO, "The SQLite cache was generated for differently-sized ZOR/XTR/IDX => inconsistent.");
        return false;
    }

    fs::path index = zorPath;
    index.replace_extension(ZOR_INDEX_EXTENSION);
    fs::path extra = zorPath;
    extra.replace_extension(ZOR_EXTRA_EXTENSION);
    const bool same = fs::file_size(zorPath) == zorSize && fs::file_size(index) == idxSize &&
                      fs::file_size(extra) == xtrSize;
    if (!same)
        logCache(LogLevel::INFO, "The SQLite cache was generated for differently-sized ZOR/XTR/IDX => inconsistent.");
    return same;
}

// The file at target is this call's own (the probed file beside the raw files, or the
// exclusively created temporary file), so whatever goes wrong it is not left behind:
// a file holding no committed tables serves nobody.
void removePartialCache(const fs::path& target) { fs::remove(target); }

// Builds the cache in target, this call's own file (or none yet). When a final path is
// given, the committed cache is renamed to it, so that nobody ever opens a cache under
// construction, and the connection returned is opened there like any re-used one.
std::unique_ptr<CppSQLite3DB> generateSQLiteCache(const fs::path& zorPath, const fs::path& target,
                                                  const Vanteq::VariablesPrefs& prefs,
                                                  const fs::path& finalPath = fs::path()) {
    std::unique_ptr<CppSQLite3DB> db;
    try {
        boost::system::error_code ec;
        if (fs::exists(target, ec))
            fs::resize_file(target, 0);
        db.reset(new CppSQLite3DB);
        db->openFile(target.string());
        db->executeQuery(vanteq::CACHE_GENERATION_PRAGMA).finalizeQuery();
        db->executeUpdate("BEGIN TRANSACTION");
        writeContents(zorPath, *db, prefs);
        db->executeUpdate("COMMIT TRANSACTION");
        if (!finalPath.empty()) {
            db->closeDatabase();
            db.reset();
            fs::rename(target, finalPath);
            db.reset(new CppSQLite3DB);
            db->openFile(finalPath.string());
        }
        return db;
    } catch (const VanteqFileFormatError&) {
        db.reset();
        removePartialCache(target);
        throw;
    } catch (const CppSQLite3Exception& e) {
        db.reset();
        removeQuietly(target);
        throwConvertedCppSQLite3Exception(e);
    } catch (...) {
        db.reset();
        removeQuietly(target);
        throw;
    }
}

// A fresh file of our own in the temporary directory: created exclusively, never
// through a link, readable and writable by its owner only.
fs::path createTemporaryCacheFile() {
    const fs::path directory = temporaryCacheDirectory();
    const int attempts = 100;
    for (int i = 0; i < attempts; ++i) {
        const fs::path candidate = directory / fs::unique_path(TEMPORARY_CACHE_MODEL);
        boost::system::error_code ec;
        if (sys::createNewFile(candidate, 0600, ec))
            return candidate;
        if (ec != boost::system::errc::file_exists)
            MIVO_THROW(VanteqCacheError("Can't create a temporary SQLite cache in " + quoted(directory) + ": " +
                                        ec.message()));
    }
    MIVO_THROW(VanteqCacheError("Can't find a free name for a temporary SQLite cache in " + quoted(directory) + "."));
}

std::unique_ptr<CppSQLite3DB> generateSQLiteCacheInTempDir(const fs::path& zorPath, fs::path& cachePath,
                                                           const Vanteq::VariablesPrefs& prefs) {
    checkIfZorExists(zorPath);
    cachePath = createTemporaryCacheFile();
    logCache(LogLevel::INFO, "Generating new SQLite cache in tmpdir: " + cachePath.string());
    return generateSQLiteCache(zorPath, cachePath, prefs);
}

std::unique_ptr<CppSQLite3DB> regenerateSQLiteCache(const fs::path& zorPath, fs::path& cachePath, bool* isTemporary,
                                                    const Vanteq::VariablesPrefs& prefs, Coordination coordination) {
    if (isTemporary)
        *isTemporary = true;
    checkIfZorExists(zorPath);
    cachePath = zorPath;
    cachePath.replace_extension(CACHE_EXTENSION);
    // Another process is still at work on this analysis: its cache is left to it, like
    // one that cannot be removed.
    if (coordination == Coordination::busy) {
        logCache(LogLevel::TRACE, "Can't delete: another process holds the analysis directory's lock");
        return generateSQLiteCacheInTempDir(zorPath, cachePath, prefs);
    }

    boost::system::error_code ec;
    const fs::file_type existing = fs::symlink_status(cachePath, ec).type();
    if (existing != fs::file_not_found && !ec) {
        verifyFirstResourceHeader(zorPath);
        // Only a regular file can be a cache we made; a directory, link or device under
        // that name is someone else's and is left alone like a file we cannot remove.
        if (existing != fs::regular_file) {
            logCache(LogLevel::TRACE, "Can't delete: '" + quoted(cachePath) + "' is not a regular file");
            return generateSQLiteCacheInTempDir(zorPath, cachePath, prefs);
        }
        logCache(LogLevel::TRACE, "Trying to remove existing cache '" + quoted(cachePath) + "'");
        try {
            fs::remove(cachePath);
        } catch (const fs::filesystem_error& e) {
            logCache(LogLevel::TRACE, std::string("Can't delete: ") + e.what());
            return generateSQLiteCacheInTempDir(zorPath, cachePath, prefs);
        }
    }

    if (coordination == Coordination::exclusive)
        removeLeftoverPartialCaches(cachePath);
    const fs::path partial = partialCachePath(cachePath);
    if (canWriteCache(partial)) {
        logCache(LogLevel::INFO, "Generating new SQLite cache in analysis directory: " + cachePath.string());
        if (isTemporary)
            *isTemporary = false;
        return generateSQLiteCache(zorPath, partial, prefs, cachePath);
    }
    logCache(LogLevel::INFO,
             "Directory of ZOR file, '" + quoted(fs::absolute(zorPath.parent_path())) + "', write-protected.");
    return generateSQLiteCacheInTempDir(zorPath, cachePath, prefs);
}

} // namespace

std::unique_ptr<CppSQLite3DB> Vanteq::getValidSQLiteCache(const fs::path& analysisPath, fs::path& cachePath,
                                                          bool* isTemporary, const VariablesPrefs& prefs) {
    try {
        const fs::path zorPath = checkAndGetZorPath(analysisPath);
        cachePath = zorPath;
        cachePath.replace_extension(CACHE_EXTENSION);
        if (isTemporary)
            *isTemporary = false;
        // Regenerating would first remove the main file itself.
        if (cachePath == zorPath)
            MIVO_THROW(VanteqCacheError("The ZOR file " + quoted(zorPath) +
                                        " has the name of its own SQLite cache; refusing to use it."));

        // Threads of this process queue here, so only one of them waits for the lock
        // between processes, which is held from the check to the end of a generation:
        // whoever waited finds the cache just made valid and uses it.
        CachePathLock lock(cachePath);
        const fs::path directory = zorPath.has_parent_path() ? zorPath.parent_path() : fs::path(".");
        const sys::AdvisoryLock processLock(directory, std::chrono::milliseconds(lockWaitSeam().load()));
        const Coordination coordination = coordinationOf(processLock, directory);
        boost::system::error_code ec;
        const fs::file_type existing = fs::symlink_status(cachePath, ec).type();
        // Only a regular file is opened: SQLite would follow a link (and create a file
        // at a dangling link's target), and a directory or device is no cache. Anything
        // but a regular file under the name is left alone by the regeneration.
        if (existing != fs::regular_file)
            return regenerateSQLiteCache(zorPath, cachePath, isTemporary, prefs, coordination);

        std::unique_ptr<CppSQLite3DB> db(new CppSQLite3DB);
        db->openFile(cachePath.string());
        std::string schemaVersion;
        if (!isCompatibleSQLiteCache(*db, schemaVersion, prefs.mode == 2, prefs.requestedVariables)) {
            logCache(LogLevel::DEBUG, "Existing SQLite cache '" + quoted(cachePath) + "' found to be incompatible.");
            db->closeDatabase();
            return regenerateSQLiteCache(zorPath, cachePath, isTemporary, prefs, coordination);
        }
        if (!isConsistentSQLiteCache(*db, zorPath)) {
            logCache(LogLevel::INFO, "Existing SQLite cache '" + quoted(cachePath) +
                                         "' was generated for differently-sized ZOR/XTR/IDX => inconsistent.");
            db->closeDatabase();
            return regenerateSQLiteCache(zorPath, cachePath, isTemporary, prefs, coordination);
        }
        logCache(LogLevel::DEBUG, "Existing SQLite cache seems to be okay; re-using.");
        return db;
    } catch (const CppSQLite3Exception& e) {
        throwConvertedCppSQLite3Exception(e);
    }
}

void closeQuietly(CppSQLite3DB* db) noexcept {
    if (!db)
        return;
    try {
        try {
            db->closeDatabase();
        } catch (const CppSQLite3Exception& e) {
            logCache(LogLevel::ERROR, std::string("Caught CppSQLite3Exception while closing SQLite: ") + e.what());
        } catch (...) {
            logCache(LogLevel::ERROR, "Caught unspecified exception while closing SQLite.");
        }
    } catch (...) {
    }
}

void removeQuietly(const fs::path& path) noexcept {
    try {
        try {
            fs::remove(path);
        } catch (const fs::filesystem_error& e) {
            logCache(LogLevel::INFO, std::string("Can't delete: ") + e.what());
        } catch (...) {
            logCache(LogLevel::ERROR, "Caught unspecified exception.");
        }
    } catch (...) {
    }
}

void CacheCloser::operator()(CppSQLite3DB* db) const noexcept {
    closeQuietly(db);
    delete db;
}

CacheDeleter::CacheDeleter(const fs::path& path) : path_(new fs::path(path)) {}

CacheDeleter::CacheDeleter(const CacheDeleter& other) : path_(other.path_ ? new fs::path(*other.path_) : nullptr) {}

CacheDeleter& CacheDeleter::operator=(const CacheDeleter& other) {
    if (this != &other)
        path_.reset(other.path_ ? new fs::path(*other.path_) : nullptr);
    return *this;
}

void CacheDeleter::operator()(CppSQLite3DB* db) const noexcept {
    closeQuietly(db);
    delete db;
    if (!path_)
        return;
    try {
        logCache(LogLevel::INFO,
                 "Deleting temporary SQLite database '" + quoted(*path_) + "' after last user finished.");
    } catch (...) {
    }
    removeQuietly(*path_);
}

void makePersistentCacheHandle(std::shared_ptr<CppSQLite3DB>& handle, std::unique_ptr<CppSQLite3DB> db) {
    handle = std::shared_ptr<CppSQLite3DB>(db.release(), CacheCloser());
}

void makeTemporaryCacheHandle(std::shared_ptr<CppSQLite3DB>& handle, std::unique_ptr<CppSQLite3DB> db,
                              const fs::path& path) {
    try {
        CacheDeleter deleter(path);
        // Should the shared handle fail to come about, its constructor has already run the deleter.
        handle = std::shared_ptr<CppSQLite3DB>(db.release(), std::move(deleter));
    } catch (...) {
        db.reset();
        removeQuietly(path);
        throw;
    }
}

fs::path temporaryCacheDirectory() {
    const boost::optional<std::string> tmpdir = sys::getEnvironmentVariable("TMPDIR");
    if (tmpdir && !tmpdir->empty())
        return fs::path(*tmpdir);
    return fs::path("/tmp");
}

CacheContentWriter setCacheContentWriterForTests(CacheContentWriter writer) {
    std::lock_guard<std::mutex> lock(seamMutex());
    CacheContentWriter previous = std::move(contentWriterSeam());
    contentWriterSeam() = std::move(writer);
    return previous;
}

CacheWriteProbe setCacheWriteProbeForTests(CacheWriteProbe probe) {
    std::lock_guard<std::mutex> lock(seamMutex());
    CacheWriteProbe previous = std::move(writeProbeSeam());
    writeProbeSeam() = std::move(probe);
    return previous;
}

std::chrono::milliseconds setCacheLockWaitForTests(std::chrono::milliseconds wait) {
    return std::chrono::milliseconds(lockWaitSeam().exchange(wait.count()));
}

}} // namespace mivo::io
