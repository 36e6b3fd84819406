// A program that SQLiteCacheProcessesTest starts several times at once: it asks for the
// cache of one analysis whenever the test releases it, and reports each answer; or it
// stops in the middle of a generation until the test kills it.
//
//   cache_request_process <analysis> <spectra>...  one request per count, each checked
//                                                 against that many spectra in the cache
//   cache_request_process --stop <analysis>        generate, then wait to be killed
//
// File descriptor 3 releases a request (one byte each); one byte on descriptor 4 reports
// a request answered, or a generation stopped. Log records and failures go to stdout.
#include "io/vanteq/CacheGenerator.h"
#include "io/vanteq/SQLiteCache.h"
#include "io/vanteq/Vanteq.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/path.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace fs = boost::filesystem;

namespace {

const int RELEASE_FD = 3;
const int REPORT_FD = 4;

void report() {
    std::cout.flush();
    std::fflush(stdout);
    const char byte = 'x';
    if (::write(REPORT_FD, &byte, 1) != 1)
        std::_Exit(3);
}

bool awaitRelease() {
    char byte = 0;
    return ::read(RELEASE_FD, &byte, 1) == 1;
}

// One request; true when it returned a connection to the cache beside the raw files that
// holds the expected spectra.
bool request(const fs::path& analysis, int spectra) {
    try {
        mivo::io::Vanteq::VariablesPrefs prefs;
        prefs.mode = 1;
        fs::path cachePath;
        bool temporary = true;
        std::unique_ptr<CppSQLite3DB> db = mivo::io::Vanteq::getValidSQLiteCache(analysis, cachePath, &temporary, prefs);
        if (!db || temporary || cachePath != analysis / "analysis.sqlite") {
            std::cout << "FAILED: the cache is " << cachePath << (temporary ? ", temporary" : "") << std::endl;
            return false;
        }
        const int held = db->queryScalarInt("SELECT COUNT(*) FROM Spectra", -1);
        if (held != spectra) {
            std::cout << "FAILED: " << held << " spectra in the cache, not " << spectra << std::endl;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        std::cout << "FAILED: " << e.what() << std::endl;
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--stop") {
        mivo::io::setCacheContentWriterForTests([](const fs::path& zor, CppSQLite3DB& db, bool all,
                                                   const std::unordered_set<std::string>& requested) {
            { mivo::io::vanteq::CacheGenerator generator(zor, db, all, requested); }
            report();
            for (;;)
                ::pause();
        });
        request(argv[2], 0);
        return 1;
    }
    if (argc < 3)
        return 2;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        if (!awaitRelease())
            return 2;
        ok = request(argv[1], std::atoi(argv[i])) && ok;
        report();
    }
    return ok ? 0 : 1;
}
