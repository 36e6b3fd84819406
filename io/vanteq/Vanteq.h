// The facade through which the C interface works on one analysis. For now it holds
// what the cache life cycle needs: the variable preferences of a request and the
// static entry point that hands out an open connection to a valid SQLite cache.
#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <unordered_set>

class CppSQLite3DB;

namespace mivo { namespace io {

class Vanteq {
public:
    // Which instrument variables a cache holds: mode 2 all of them, any other mode
    // the minimal set plus requestedVariables (ignored in mode 2).
    struct VariablesPrefs {
        int mode = 1;
        std::unordered_set<std::string> requestedVariables;
    };

    // An open connection to a valid cache of the analysis (its directory or main file),
    // re-used when still valid, otherwise generated beside the main file or, when that
    // directory cannot take it, in the temporary directory. cachePath receives the file
    // used; *isTemporary (when given) tells whether it lies in the temporary directory
    // and is the caller's to delete.
    static std::unique_ptr<CppSQLite3DB> getValidSQLiteCache(const boost::filesystem::path& analysisPath,
                                                             boost::filesystem::path& cachePath,
                                                             bool* isTemporary, const VariablesPrefs& prefs);
};

}} // namespace mivo::io
