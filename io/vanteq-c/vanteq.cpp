// The ten exports of libvanteq.so. Each runs its body inside the common guard, so
// no error leaves the library: a failure is a status of 0 and the calling thread's
// last error text. Storage handles stand for opened analyses; the cache exports hand
// out the file name of a valid cache.
#include "io/vanteq-c/vanteq.h"

#include "io/vanteq-c/ArrayStorage.h"
#include "io/vanteq-c/CInterfaceFrame.h"
#include "io/vanteq/SQLiteCache.h"
#include "io/vanteq/Vanteq.h"
#include "logger/LogRecord.h"
#include "sqlite/CppSQLite3.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace mivo::io::vanteq_c;
using mivo::logging::Level;
using mivo::logging::LogRecord;

namespace {

// Deletes a temporary cache unless its name reached the caller.
class TemporaryCacheGuard {
public:
    explicit TemporaryCacheGuard(boost::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryCacheGuard() {
        if (!path_.empty())
            mivo::io::removeQuietly(path_);
    }
    TemporaryCacheGuard(const TemporaryCacheGuard&) = delete;
    TemporaryCacheGuard& operator=(const TemporaryCacheGuard&) = delete;
    void release() { path_.clear(); }

private:
    boost::filesystem::path path_;
};

template <class T>
int32_t readArrayExport(const char* exportName, uint64_t handle, uint64_t arrayId, T* dest) {
    return runGuarded<int32_t>(0, [&]() -> int32_t {
        if (dest == nullptr) {
            // An array of no values needs no room (an empty vector's data() is null): only
            // a read with values to deliver refuses a missing destination, after the same
            // checks and errors as a read with one.
            if (readArrayIntoBuffer<T>(handle, arrayId) != 0)
                requireNonNull(dest, exportName, "dest");
            return 1;
        }
        readArray<T>(handle, arrayId, dest);
        return 1;
    });
}

// The body of both cache file-name exports; a refused argument names the export called.
uint32_t cacheFileNameExport(const char* exportName, char* buffer, uint32_t buffer_length,
                             const char* analysis_path, int all_variables) {
    return runGuarded<uint32_t>(0, [&]() -> uint32_t {
        requireNonNull(analysis_path, exportName, "analysis_path");
        LogRecord(cDllLogger(), Level::TRACE) << "Get SQLite cache for " << analysis_path;
        if (buffer_length != 0)
            requireNonNull(buffer, exportName, "buffer");
        validateUtf8Argument(analysis_path);
        mivo::io::Vanteq::VariablesPrefs prefs;
        prefs.mode = all_variables != 0 ? 2 : 1;
        boost::filesystem::path cachePath;
        bool isTemporary = false;
        std::unique_ptr<CppSQLite3DB> db =
            mivo::io::Vanteq::getValidSQLiteCache(pathFromUtf8(analysis_path), cachePath, &isTemporary, prefs);
        if (!db) {
            setLastError("mivo::io::Vanteq::getValidSQLiteCache() returned nullptr.");
            return 0;
        }
        mivo::io::closeQuietly(db.get());
        db.reset();
        // A temporary cache whose name the caller never receives would be left behind for good.
        TemporaryCacheGuard guard(isTemporary ? cachePath : boost::filesystem::path());
        const std::string name = pathToUtf8(cachePath);
        const uint32_t result = copyCacheFileName(name, buffer, buffer_length);
        if (static_cast<uint64_t>(buffer_length) >= static_cast<uint64_t>(name.size()) + 1)
            guard.release();
        return result;
    });
}

} // namespace

extern "C" {

uint64_t vanteq_array_open_storage(int raw_calibration, const char* analysis_path) {
    return runGuarded<uint64_t>(0, [&]() -> uint64_t { return openStorage(raw_calibration, analysis_path); });
}

void vanteq_array_close_storage(uint64_t handle) {
    // Closing has no status to report a failure with; a failure can only be in logging.
    runGuarded<int>(0, [&]() -> int {
        closeStorage(handle);
        return 1;
    });
}

int32_t vanteq_array_get_num_elements(uint64_t handle, uint64_t array_id, uint64_t* num_elements) {
    return runGuarded<int32_t>(0, [&]() -> int32_t {
        requireNonNull(num_elements, "vanteq_array_get_num_elements", "num_elements");
        *num_elements = getNumElements(handle, array_id);
        return 1;
    });
}

int32_t vanteq_array_read_double(uint64_t handle, uint64_t array_id, double* dest) {
    return readArrayExport("vanteq_array_read_double", handle, array_id, dest);
}

int32_t vanteq_array_read_float(uint64_t handle, uint64_t array_id, float* dest) {
    return readArrayExport("vanteq_array_read_float", handle, array_id, dest);
}

int32_t vanteq_array_read_uint32(uint64_t handle, uint64_t array_id, uint32_t* dest) {
    return readArrayExport("vanteq_array_read_uint32", handle, array_id, dest);
}

uint32_t vanteq_get_last_error_string(char* buffer, uint32_t buffer_length) {
    // Outside the failure handler: asking for the last error must never replace it, so
    // a null buffer gets nothing written and the error stays for a proper call.
    try {
        const std::string text = getLastError();
        const uint64_t length = std::min<uint64_t>(text.size(), std::numeric_limits<uint32_t>::max() - 1);
        const uint32_t result = static_cast<uint32_t>(length + 1);
        if (buffer_length != 0 && buffer != nullptr) {
            const uint32_t copied = std::min(buffer_length, result) - 1;
            std::memcpy(buffer, text.data(), copied);
            buffer[copied] = '\0';
        }
        return result;
    } catch (...) {
        return 0;
    }
}

uint32_t vanteq_get_sqlite_cache_filename_v2(char* buffer, uint32_t buffer_length, const char* analysis_path,
                                             int all_variables) {
    return cacheFileNameExport("vanteq_get_sqlite_cache_filename_v2", buffer, buffer_length, analysis_path,
                               all_variables);
}

uint32_t vanteq_get_sqlite_cache_filename(char* buffer, uint32_t buffer_length, const char* analysis_path) {
    return cacheFileNameExport("vanteq_get_sqlite_cache_filename", buffer, buffer_length, analysis_path, 0);
}

void vanteq_set_num_threads(int num_threads) {
    omp_set_num_threads(num_threads);
}

} // extern "C"
