// Tests of the two cache file-name exports over the real cache generator: the name of a
// valid cache for an analysis, re-use and the logged reasons of regeneration, the return
// rules for short, exact and long buffers, failures as status 0 with the last error, and
// what becomes of a temporary cache whose name the caller asked for.
#include "io/vanteq-c/vanteq.h"

#include "io/vanteq/SQLiteCache.h"
#include "io/vanteq/VanteqExceptions.h"
#include "sqlite/CppSQLite3.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// A record of the cache life cycle as the console writes it, after date, time and thread.
std::string line(const char* level, const std::string& text) {
    // The level comes padded to five characters, so line("INFO ", "x") gives "[INFO ]
    // mivo.io.vanteq: x\n". The closing newline belongs to the match: a record that goes on after
    // the expected text is not found.
    return std::string("[") + level + "] mivo.io.vanteq: " + text + "\n";
}

// The expected records put single quotes around this result, so a path /x/a stands in the log as
// '"/x/a"'.
std::string quotedPath(const fs::path& p) { return "\"" + p.string() + "\""; }

ino_t inodeOf(const fs::path& p) {
    // Zeroed first, so that a failed stat reports its failure and returns 0, not an undefined
    // number.
    struct stat s {};
    EXPECT_EQ(0, ::stat(p.c_str(), &s)) << p;
    return s.st_ino;
}

// Each expected record is in the log, in the given order.
void expectInOrder(const std::string& log, const std::vector<std::string>& records) {
    // The search resumes behind the last match, so a record listed twice must be logged twice,
    // while other records may lie between. The assertion leaves just this helper; the calling test
    // goes on.
    std::size_t from = 0;
    for (const std::string& record : records) {
        const std::size_t at = log.find(record, from);
        ASSERT_NE(std::string::npos, at) << "missing or out of order: " << record << "in:\n" << log;
        from = at + record.size();
    }
}

std::string lastError() {
    char buffer[1024];
    vanteq_get_last_error_string(buffer, sizeof buffer);
    return buffer;
}

// A default-constructed iterator is the end iterator, so equality means that there is no first
// entry. A directory that does not exist throws instead of counting as empty.
bool isEmptyDirectory(const fs::path& dir) { return fs::directory_iterator(dir) == fs::directory_iterator(); }

// Each test gets its own fixture and so its own directory tree: the analysis in "a", and "tmp" as
// the TMPDIR where temporary caches can be seen. The logs start empty too, so generations() counts
// the caches of one test.
class CacheFileNameTest : public ::testing::Test {
protected:
    CacheFileNameTest() {
        fs::create_directory(analysis_);
        fs::create_directory(tmp_);
        written_ = mivo::test::ZorAnalysisWriter::write(mivo::test::ZorAnalysis(), analysis_);
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag keeps an unset variable apart from an empty one, so that the destructor can restore
        // either state.
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (old)
            oldTmpdir_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
    }
    ~CacheFileNameTest() override {
        // The probe is set for the whole process, not for this fixture. Without the reset a
        // write-protected test would impose its probe on the tests that run after it.
        mivo::io::setCacheWriteProbeForTests(nullptr);
        if (hadTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // An export call with its console records kept: lastLog_ for this call, log_ for all.
    uint32_t logged(const std::function<uint32_t()>& call) {
        // The capture spans exactly one call. Calls made outside this wrapper reach neither log
        // and are not counted by generations().
        mivo::test::CapturedOutput out(STDOUT_FILENO);
        const uint32_t result = call();
        lastLog_ = out.finish();
        log_ += lastLog_;
        return result;
    }
    uint32_t fileName(char* buffer, uint32_t length, int allVariables = 0) {
        return logged([&] {
            return vanteq_get_sqlite_cache_filename_v2(buffer, length, analysis_.c_str(), allVariables);
        });
    }
    // The length needed for the cache name, asked with an empty buffer.
    uint32_t neededLength(int allVariables = 0) { return fileName(nullptr, 0, allVariables); }
    // How many caches were generated so far, told by their INFO records.
    int generations() const {
        // The searched text is the common start of the records for the analysis directory and for
        // the temporary directory, so caches in both places count.
        int count = 0;
        for (std::size_t at = log_.find(GENERATING); at != std::string::npos; at = log_.find(GENERATING, at + 1))
            ++count;
        return count;
    }
    void writeProtectAnalysisDirectory() {
        // The probe denies writing for whatever path it is asked about. The directory's real
        // permissions stay as they are, so the result does not depend on the user who runs the
        // tests.
        mivo::io::setCacheWriteProbeForTests([](const fs::path&) { return false; });
    }

    static constexpr const char* GENERATING = "Generating new SQLite cache in ";
    // Members are initialised in the order of declaration: the paths below are built from this
    // directory, and the cache name from the analysis path, so the order must stay.
    mivo::test::TempDir dir_;
    fs::path analysis_ = dir_ / "a";
    fs::path tmp_ = dir_ / "tmp";
    std::string cacheName_ = (analysis_ / "analysis.sqlite").string();
    mivo::test::ZorWrittenAnalysis written_;
    std::string log_, lastLog_;
    std::string oldTmpdir_;
    bool hadTmpdir_ = false;
};

TEST_F(CacheFileNameTest, FirstRequestGeneratesBesideTheMainFileAndTheSecondReusesIt) {
    // One character more than the name, for the terminating null. That is an exact fit, for which
    // the export returns the length it was given.
    std::vector<char> buffer(cacheName_.size() + 1);
    EXPECT_EQ(buffer.size(), fileName(buffer.data(), buffer.size()));
    EXPECT_EQ(cacheName_, buffer.data());
    EXPECT_TRUE(fs::is_regular_file(cacheName_));
    expectInOrder(lastLog_, {line("INFO ", "Generating new SQLite cache in analysis directory: " + cacheName_)});
    // Taken between the two calls: a changed inode would show a replaced file, a changed time one
    // that was written again in place.
    const ino_t inode = inodeOf(cacheName_);
    const std::time_t written = fs::last_write_time(cacheName_);

    // The main file's path names the same analysis.
    std::fill(buffer.begin(), buffer.end(), '#');
    EXPECT_EQ(buffer.size(), logged([&] {
                  return vanteq_get_sqlite_cache_filename(buffer.data(), buffer.size(), written_.main.c_str());
              }));
    EXPECT_EQ(cacheName_, buffer.data());
    expectInOrder(lastLog_, {line("DEBUG", "Existing SQLite cache seems to be okay; re-using.")});
    EXPECT_EQ(1, generations());
    EXPECT_EQ(inode, inodeOf(cacheName_));
    EXPECT_EQ(written, fs::last_write_time(cacheName_));
}

TEST_F(CacheFileNameTest, StaleCachesAreRegeneratedWithTheReasonLogged) {
    const std::string cache = quotedPath(fs::path(cacheName_));
    const std::string incompatible = line("DEBUG", "Existing SQLite cache '" + cache + "' found to be incompatible.");
    const std::string generating = line("INFO ", "Generating new SQLite cache in analysis directory: " + cacheName_);
    // The returned action holds copies of its arguments, because it runs after this call has
    // ended. Its stream is a temporary that closes with the statement, so the bytes are in the
    // file before the next request compares sizes.
    const auto grow = [](const fs::path& file, const std::string& bytes) {
        return [file, bytes] { std::ofstream(file.string(), std::ios::app | std::ios::binary) << bytes; };
    };
    // The main file grows by a block that no reader looks at, the others by one byte.
    const std::string unknownBlock("\x08\x00\x00\x00\x77\x77\xa0\xbf", 8);
    // The database is local to the action and closes when it ends, so the change is complete and
    // no connection is left open when the export checks the cache.
    const auto sql = [this](const char* statement) {
        return [this, statement] {
            CppSQLite3DB db;
            db.openFile(cacheName_);
            db.executeUpdate(statement);
        };
    };
    // A size mismatch is logged twice at INFO level, first without and then with the cache's path.
    // It has no "incompatible" record, unlike the other reasons below.
    const std::vector<std::string> sizes = {
        line("INFO ", "The SQLite cache was generated for differently-sized ZOR/XTR/IDX => inconsistent."),
        line("INFO ", "Existing SQLite cache '" + cache +
                          "' was generated for differently-sized ZOR/XTR/IDX => inconsistent."),
        generating};
    const std::vector<std::string> unreadable = {
        line("DEBUG", "The SQLite cache has no readable schema information."), incompatible, generating};
    // One way to make a cache unfit, the flag of the request that follows, and the records which
    // that request must log in this order.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        int allVariables;
        std::vector<std::string> records;
    };
    // With "all variables wanted" nothing is spoiled; the larger request alone makes the minimal
    // cache unfit. An empty file counts as unreadable like junk, since SQLite opens it as a
    // database without tables.
    const std::vector<Case> cases = {
        {"main file grew", grow(written_.main, unknownBlock), 0, sizes},
        {"index file grew", grow(written_.index, "x"), 0, sizes},
        {"extra file grew", grow(written_.extra, "x"), 0, sizes},
        {"other schema version", sql("UPDATE Info SET SchemaVersion = '1.6.2b'"), 0,
         {line("DEBUG", "The SQLite cache has an incompatible schema version (1.6.2b)."), incompatible, generating}},
        {"all variables wanted", [] {}, 1,
         {line("DEBUG", "Caller requests all variables, but SQLite cache has only minimal set."), incompatible,
          generating}},
        {"junk", [this] { mivo::test::writeFile(cacheName_, std::string(3000, '\x7f')); }, 0, unreadable},
        {"empty", [this] { mivo::test::writeFile(cacheName_, ""); }, 0, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Order matters: the old cache goes, the analysis is written again without the last case's
        // damage, and a fresh minimal cache is made. The count is taken after that, so the spoiled
        // cache accounts for exactly one more generation.
        fs::remove(cacheName_);
        mivo::test::ZorAnalysisWriter::write(mivo::test::ZorAnalysis(), analysis_);
        neededLength();
        const int before = generations();
        c.spoil();
        EXPECT_EQ(cacheName_.size() + 1, neededLength(c.allVariables)) << lastError();
        expectInOrder(lastLog_, c.records);
        EXPECT_EQ(before + 1, generations());
        // The new cache serves the same request.
        neededLength(c.allVariables);
        // Asked with the same flag and nothing changed in between, so a further generation would
        // mean that the new cache fails its own check.
        EXPECT_EQ(before + 1, generations());
    }
}

TEST_F(CacheFileNameTest, ReturnRulesForShortExactAndLongBuffers) {
    const uint32_t needed = static_cast<uint32_t>(cacheName_.size() + 1);
    EXPECT_EQ(needed, neededLength());
    struct Case {
        uint32_t length;
        uint32_t result;
        bool written;
    };
    // The result is the larger of the given and the needed length. With a needed length of 50, a
    // buffer of 49 gives 50 and stays untouched, while one of 4096 gives 4096 and holds the name.
    // A result above the given length thus means that nothing was delivered.
    const Case cases[] = {{1, needed, false}, {needed - 1, needed, false}, {needed, needed, true},
                          {needed + 1, needed + 1, true}, {4096, 4096, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<char> buffer(c.length, '#');
        // The unary plus turns the lambda into a plain function pointer, so that both list
        // elements have one type. Both exports must obey the same rules.
        for (uint32_t (*call)(char*, uint32_t, const char*) :
             {&vanteq_get_sqlite_cache_filename,
              +[](char* b, uint32_t l, const char* p) { return vanteq_get_sqlite_cache_filename_v2(b, l, p, 0); }}) {
            std::fill(buffer.begin(), buffer.end(), '#');
            EXPECT_EQ(c.result, logged([&] { return call(buffer.data(), c.length, analysis_.c_str()); }));
            if (c.written)
                EXPECT_EQ(cacheName_, buffer.data());
            else
                EXPECT_EQ(std::string(c.length, '#'), std::string(buffer.begin(), buffer.end()));
        }
    }
    // Eleven requests, one for the length and two for each of the five cases, share a single
    // cache.
    EXPECT_EQ(1, generations());
}

TEST_F(CacheFileNameTest, AllVariablesCacheServesBothFlags) {
    // The first request makes a minimal cache and the second replaces it by one with all
    // variables. The third must not go back to a minimal one, so the count stays at two.
    neededLength(0);
    neededLength(1);
    neededLength(0);
    neededLength(1);
    EXPECT_EQ(2, generations());
}

TEST_F(CacheFileNameTest, FailuresReturn0WithTheLastError) {
    char buffer[16] = "untouched";
    const std::string missing = (dir_ / "missing").string();
    EXPECT_EQ(0u, logged([&] { return vanteq_get_sqlite_cache_filename(buffer, sizeof buffer, missing.c_str()); }));
    const std::string message = "Specified ZOR path '" + missing + "' doesn't exist.";
    EXPECT_EQ(message, lastError());
    EXPECT_STREQ("untouched", buffer);
    // The failure's only record: Boost's diagnostic text with location, type, message and trace.
    const std::string head = "[DEBUG] mivo.io.vanteq.c_dll: Caught std::exception with boost::diagnostic_information = \n";
    // What follows the header line is searched by parts, because source location and stack trace
    // differ between builds. Boost writes "Throw location unknown" for an exception thrown without
    // its location, so that text must be absent.
    const std::size_t at = lastLog_.find(head);
    ASSERT_NE(std::string::npos, at) << lastLog_;
    const std::string diagnostic = lastLog_.substr(at + head.size());
    EXPECT_EQ(std::string::npos, diagnostic.find("Throw location unknown")) << diagnostic;
    for (const std::string& part : {std::string("VanteqFileNotFoundError"), message, std::string("StackTraceTag"),
                                    std::string("std::exception::what: ")})
        EXPECT_NE(std::string::npos, diagnostic.find(part)) << part << "\n" << diagnostic;
}

TEST_F(CacheFileNameTest, MalformedMainFileFailsAndLeavesNoCache) {
    mivo::test::ZorAnalysis damaged;
    // Without this setting the main file counts as incomplete, which makes generation fail. The
    // test runs into the failure twice, beside the main file and then in the temporary directory,
    // and neither place may keep a partial cache.
    damaged.compression = boost::none;
    mivo::test::ZorAnalysisWriter::write(damaged, analysis_);
    EXPECT_EQ(0u, neededLength());
    EXPECT_NE(std::string::npos, lastError().find("Important blocks missing from main ZOR file.")) << lastError();
    EXPECT_FALSE(fs::exists(cacheName_));
    writeProtectAnalysisDirectory();
    EXPECT_EQ(0u, neededLength());
    EXPECT_TRUE(isEmptyDirectory(tmp_));
}

TEST_F(CacheFileNameTest, TemporaryCacheOutlivesTheCallOnlyWhenItsNameWasDelivered) {
    writeProtectAnalysisDirectory();
    // Too short: the cache the caller cannot name is deleted again.
    char shortBuffer[8];
    const uint32_t needed = fileName(shortBuffer, sizeof shortBuffer);
    EXPECT_EQ(1, generations());
    // The random part of the name has a fixed length, so zeros can stand for it: 30 characters
    // after the directory and its slash, then the null. This also lets the length from one call
    // fit the different name of the next.
    EXPECT_EQ((tmp_ / "0000-0000-0000-0000-zor.sqlite").string().size() + 1, needed);
    EXPECT_TRUE(isEmptyDirectory(tmp_));

    std::vector<char> buffer(needed);
    EXPECT_EQ(needed, fileName(buffer.data(), needed));
    // A copy of the name, needed because the third request overwrites the buffer while this first
    // delivered file must still be found.
    const fs::path cache(buffer.data());
    EXPECT_EQ(tmp_, cache.parent_path());
    EXPECT_TRUE(fs::is_regular_file(cache));
    EXPECT_FALSE(fs::exists(cacheName_));
    EXPECT_EQ(2, generations());
    expectInOrder(lastLog_, {line("INFO ", "Directory of ZOR file, '" + quotedPath(analysis_) + "', write-protected."),
                             line("INFO ", "Generating new SQLite cache in tmpdir: " + cache.string())});
    // A valid cache in the temporary directory is the caller's; the next request makes its own.
    EXPECT_EQ(needed, fileName(buffer.data(), needed));
    EXPECT_NE(cache, fs::path(buffer.data()));
    EXPECT_TRUE(fs::is_regular_file(cache));
}

TEST_F(CacheFileNameTest, AStoragesTemporaryCacheGoesWhenTheHandleCloses) {
    writeProtectAnalysisDirectory();
    const uint64_t handle = vanteq_array_open_storage(1, analysis_.c_str());
    ASSERT_NE(0u, handle) << lastError();
    // The handle reads its cache in a transaction that it holds open.
    EXPECT_FALSE(isEmptyDirectory(tmp_));
    // Here the handle owns the temporary cache, since no caller was given its name. Closing must
    // therefore remove it, even though it was open for reading until then.
    vanteq_array_close_storage(handle);
    EXPECT_TRUE(isEmptyDirectory(tmp_));
    EXPECT_FALSE(fs::exists(cacheName_));
}

} // namespace
