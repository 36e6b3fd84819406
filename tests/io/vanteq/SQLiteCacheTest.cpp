// Tests of the cache life cycle: where a cache is made, when an existing one is used
// again or regenerated, the temporary caches of write-protected analyses and their
// deletion, and that the library deletes no file it did not make.
#include "io/vanteq/SQLiteCache.h"

#include "io/vanteq/Vanteq.h"
#include "io/vanteq/VanteqExceptions.h"
#include "sqlite/CppSQLite3.h"
#include "sysutils/FileCoordination.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CacheContentsStub.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using mivo::io::Vanteq;
using mivo::test::CacheContentsStub;
using mivo::test::TempDir;
using mivo::test::ZorAnalysisWriter;

namespace {

// A file replaced by a rename gets another inode, so comparing this number before and after a
// request shows whether the same file is still in place. If stat fails, the check is recorded and
// the zeroed struct yields 0.
ino_t inodeOf(const fs::path& p) {
    struct stat s {};
    EXPECT_EQ(0, ::stat(p.c_str(), &s)) << p;
    return s.st_ino;
}

// Makes the file one byte longer. The stream is a temporary that closes at the end of the
// statement, so the new size is visible to the next request.
void appendByte(const fs::path& p) {
    std::ofstream(p.string(), std::ios::app | std::ios::binary) << 'x';
}

// Lists the direct entries, directories included, without descending. Their order is unspecified,
// so callers check just the count or emptiness.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        files.push_back(e.path());
    return files;
}

// The record as the default configuration's console writes it, after date, time and thread.
std::string infoLine(const std::string& text) { return "[INFO ] mivo.io.vanteq: " + text + "\n"; }

// Some log messages carry the path in double quotes inside their single quotes and others carry it
// bare; this builds the first form.
std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Mode 1 asks for the minimal set plus the given names, mode 2 for all variables.
Vanteq::VariablesPrefs prefs(int mode, std::unordered_set<std::string> names = {}) {
    Vanteq::VariablesPrefs p;
    p.mode = mode;
    p.requestedVariables = std::move(names);
    return p;
}

// An analysis written by the test-side writer, its own temporary directory as $TMPDIR,
// and the stand-in generator.
class SQLiteCacheTest : public ::testing::Test {
public:
    // The directories must exist before the writer runs and before TMPDIR points at one. The old
    // value is copied into a string before setenv, because the pointer from getenv may not survive
    // the change.
    SQLiteCacheTest() {
        fs::create_directory(analysis_);
        fs::create_directory(tmp_);
        written_ = ZorAnalysisWriter::write(mivo::test::ZorAnalysis(), analysis_);
        const char* old = std::getenv("TMPDIR");
        if (old)
            oldTmpdir_ = old;
        // Kept apart from the string so that a variable that was unset can be told from one that
        // was set but empty, and is unset again afterwards.
        hadTmpdir_ = old != nullptr;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
    }
    // The write probe and the environment belong to the whole process, so both are put back here;
    // otherwise later tests would see a write-protected directory or a deleted TMPDIR.
    ~SQLiteCacheTest() override {
        mivo::io::setCacheWriteProbeForTests(nullptr);
        if (hadTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Each call overwrites cachePath_ with the path of the cache it got. Callers that drop the
    // result close the database at once, which leaves just the file for the next step.
    std::unique_ptr<CppSQLite3DB> request(const Vanteq::VariablesPrefs& p = prefs(1), bool* temporary = nullptr) {
        return Vanteq::getValidSQLiteCache(analysis_, cachePath_, temporary, p);
    }
    // The probe answers "not writable" for whatever directory it is asked about. Real permissions
    // stay as they are, so the outcome does not depend on the user running the tests, such as
    // root, whom permission bits do not stop.
    void writeProtectAnalysisDirectory() {
        mivo::io::setCacheWriteProbeForTests([](const fs::path&) { return false; });
    }

    // Must stay the first member: the paths below are initialised from it in declaration order.
    TempDir dir_;
    fs::path analysis_ = dir_ / "a";
    fs::path tmp_ = dir_ / "tmp";
    fs::path cache_ = analysis_ / "analysis.sqlite";
    mivo::test::ZorWrittenAnalysis written_;
    CacheContentsStub stub_;
    fs::path cachePath_;
    std::string oldTmpdir_;
    bool hadTmpdir_ = false;
};

TEST_F(SQLiteCacheTest, FirstRequestMakesTheCacheBesideTheMainFile) {
    // Starts with the opposite of the expected value, here and in the other tests, so that the
    // check also proves the call wrote to it.
    bool temporary = true;
    // Capturing ends before the first assertion, so failure messages of the test framework reach
    // the real output and not the log under test.
    mivo::test::CapturedOutput out(STDOUT_FILENO);
    auto db = request(prefs(1), &temporary);
    const std::string log = out.finish();
    ASSERT_TRUE(db);
    EXPECT_EQ(cache_, cachePath_);
    EXPECT_FALSE(temporary);
    EXPECT_TRUE(fs::is_regular_file(cache_));
    EXPECT_NE(std::string::npos,
              log.find(infoLine("Generating new SQLite cache in analysis directory: " + cache_.string())))
        << log;
    EXPECT_EQ(1, stub_.generations());
    EXPECT_EQ(1, db->queryScalarInt("SELECT COUNT(*) FROM Info", 0));
}

TEST_F(SQLiteCacheTest, SecondRequestReusesTheSameFile) {
    request();
    const ino_t inode = inodeOf(cache_);
    const std::time_t written = fs::last_write_time(cache_);
    bool temporary = true;
    // The main file's path names the same analysis as its directory.
    auto db = Vanteq::getValidSQLiteCache(written_.main, cachePath_, &temporary, prefs(1));
    ASSERT_TRUE(db);
    EXPECT_EQ(cache_, cachePath_);
    EXPECT_FALSE(temporary);
    EXPECT_EQ(1, stub_.generations());
    // The two checks complement each other: the time has a resolution of one second and could miss
    // a quick rewrite, while the inode reveals a replacement at any speed.
    EXPECT_EQ(inode, inodeOf(cache_));
    EXPECT_EQ(written, fs::last_write_time(cache_));
}

// Runs one statement on the test's cache.
std::function<void(SQLiteCacheTest&)> changeCache(const std::string& sql) {
    // The statement is captured by value because the function runs long after the argument is
    // gone. The local database closes on return, so the following request opens a file nobody else
    // holds.
    return [sql](SQLiteCacheTest& t) {
        CppSQLite3DB db;
        db.openFile(t.cache_.string());
        db.executeUpdate(sql.c_str());
    };
}

TEST_F(SQLiteCacheTest, StaleOrUnreadableCachesAreRegenerated) {
    // One round: request with first, damage the cache or a raw file with spoil, then request with
    // second, which must generate anew. Where the two requests differ, spoil does nothing and the
    // wider request alone makes the cache unfit.
    struct Case {
        const char* name;
        Vanteq::VariablesPrefs first, second;
        std::function<void(SQLiteCacheTest&)> spoil;
        bool sizes = false;  // a raw file changed size
    };
    // Rows marked true expect the size messages; besides grown raw files these are records whose
    // size is text or NULL. The variable name with a quote and a DROP TABLE must be handled as
    // plain data: it has to be stored and found again, as the last request of the round shows.
    const std::vector<Case> cases = {
        {"main file grew", prefs(1), prefs(1), [](SQLiteCacheTest& t) { appendByte(t.written_.main); }, true},
        {"index file grew", prefs(1), prefs(1), [](SQLiteCacheTest& t) { appendByte(t.written_.index); }, true},
        {"extra file grew", prefs(1), prefs(1), [](SQLiteCacheTest& t) { appendByte(t.written_.extra); }, true},
        {"other schema version", prefs(1), prefs(1), changeCache("UPDATE Info SET SchemaVersion = '1.6.2b'")},
        {"no Info table", prefs(1), prefs(1), changeCache("DROP TABLE Info")},
        {"all variables wanted, minimal set held", prefs(1), prefs(2), [](SQLiteCacheTest&) {}},
        {"optional variable not held", prefs(1, {"A"}), prefs(1, {"A", "B'; DROP TABLE Info; --"}),
         [](SQLiteCacheTest&) {}},
        {"recorded size not a number", prefs(1), prefs(1), changeCache("UPDATE Info SET XTRSize = 'twelve'"), true},
        {"recorded size NULL", prefs(1), prefs(1), changeCache("UPDATE Info SET XTRSize = NULL"), true},
        {"junk bytes", prefs(1), prefs(1),
         [](SQLiteCacheTest& t) { mivo::test::writeFile(t.cache_, std::string(4096, '\x5a')); }},
        {"empty file", prefs(1), prefs(1), [](SQLiteCacheTest& t) { mivo::test::writeFile(t.cache_, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a cache, so its first request generates too. Bytes appended in
        // earlier rounds stay in the raw files, which does no harm because that first request
        // records the current sizes.
        fs::remove(cache_);
        const int before = stub_.generations();
        request(c.first);
        c.spoil(*this);
        bool temporary = true;
        mivo::test::CapturedOutput out(STDOUT_FILENO);
        auto db = request(c.second, &temporary);
        const std::string log = out.finish();
        ASSERT_TRUE(db);
        // One generation for each of the two requests. The second round, for example, starts with
        // before = 2 and must end at 4.
        EXPECT_EQ(before + 2, stub_.generations());
        const std::string check =
            infoLine("The SQLite cache was generated for differently-sized ZOR/XTR/IDX => inconsistent.");
        const std::string caller = infoLine("Existing SQLite cache '" + quoted(cache_) +
                                            "' was generated for differently-sized ZOR/XTR/IDX => inconsistent.");
        const std::string generating = infoLine("Generating new SQLite cache in analysis directory: " + cache_.string());
        // A size mismatch is reported first by the check itself, then by its caller with the path,
        // then generation is announced. For the other causes the log must not blame the sizes.
        if (c.sizes) {
            ASSERT_NE(std::string::npos, log.find(check)) << log;
            EXPECT_LT(log.find(check), log.find(caller)) << log;
            EXPECT_LT(log.find(caller), log.find(generating)) << log;
        } else {
            EXPECT_EQ(std::string::npos, log.find("inconsistent")) << log;
            EXPECT_NE(std::string::npos, log.find(generating)) << log;
        }
        EXPECT_FALSE(temporary);
        EXPECT_EQ(cache_, cachePath_);
        EXPECT_EQ("1.6.2c", std::string(db->executeQuery("SELECT SchemaVersion FROM Info").columnText(0)));
        // Closes this connection before the same file is requested again and, in the next round,
        // removed.
        db.reset();
        // The regenerated cache serves the same request again.
        request(c.second);
        EXPECT_EQ(before + 2, stub_.generations());
    }
}

// The mode 2 cache serves both narrower requests, which makes one generation. After the removal,
// the cache holding X and Y serves the request for Y and also mode 7 without names, which brings
// the total to two.
TEST_F(SQLiteCacheTest, WiderCachesServeNarrowerRequests) {
    request(prefs(2));
    request(prefs(1));
    request(prefs(1, {"X"}));
    EXPECT_EQ(1, stub_.generations());
    fs::remove(cache_);
    request(prefs(1, {"X", "Y"}));
    request(prefs(1, {"Y"}));
    request(prefs(7, {}));
    EXPECT_EQ(2, stub_.generations());
}

// The stub throws after generation has begun but before Info is written. The stopped run still
// counts, hence two generations at the end, and its file must be gone or the next request would
// meet half a cache.
TEST_F(SQLiteCacheTest, GenerationThatStopsLeavesNoFileAndTheNextRequestGenerates) {
    stub_.beforeInfo = [] { throw std::runtime_error("stop before Info"); };
    EXPECT_THROW(request(), std::runtime_error);
    EXPECT_FALSE(fs::exists(cache_));
    stub_.beforeInfo = nullptr;
    EXPECT_TRUE(request());
    EXPECT_EQ(2, stub_.generations());
}

TEST_F(SQLiteCacheTest, WriteProtectedAnalysisGetsATemporaryCacheDeletedByItsLastHolder) {
    writeProtectAnalysisDirectory();
    bool temporary = false;
    mivo::test::CapturedOutput out(STDOUT_FILENO);
    auto db = request(prefs(1), &temporary);
    std::string log = out.finish();
    ASSERT_TRUE(db);
    EXPECT_TRUE(temporary);
    // The reason has to appear in the log before the announcement of the temporary file.
    const std::size_t protectedAt =
        log.find(infoLine("Directory of ZOR file, '" + quoted(analysis_) + "', write-protected."));
    ASSERT_NE(std::string::npos, protectedAt) << log;
    EXPECT_LT(protectedAt, log.find(infoLine("Generating new SQLite cache in tmpdir: " + cachePath_.string())))
        << log;
    EXPECT_FALSE(fs::exists(cache_));
    EXPECT_EQ(tmp_, cachePath_.parent_path());
    // The whole name must match: four groups of four lower-case hex digits, then the fixed ending.
    // The random-looking part keeps caches of different analyses apart in a shared directory.
    EXPECT_TRUE(std::regex_match(cachePath_.filename().string(),
                                 std::regex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-zor\\.sqlite")))
        << cachePath_;
    struct stat s {};
    ASSERT_EQ(0, ::stat(cachePath_.c_str(), &s));
    // The mask keeps the set-id and sticky bits as well as the permissions, so exactly read and
    // write for the owner is accepted.
    EXPECT_EQ(0600u, s.st_mode & 07777);
    EXPECT_EQ(1, db->queryScalarInt("SELECT COUNT(*) FROM Info", 0));

    std::shared_ptr<CppSQLite3DB> handle;
    // From here the shared handle owns the connection and the deletion of the file. With a second
    // copy alive, resetting the first must leave the file in place.
    mivo::io::makeTemporaryCacheHandle(handle, std::move(db), cachePath_);
    std::shared_ptr<CppSQLite3DB> second = handle;
    handle.reset();
    EXPECT_TRUE(fs::exists(cachePath_));
    mivo::test::CapturedOutput deletion(STDOUT_FILENO);
    // The last reference is moved into the thread, leaving second empty; a copy would keep the
    // file alive past the join. Deletion therefore runs on a thread other than the one that made
    // the handle, and join ensures its log line is written before capturing ends.
    std::thread([moved = std::move(second)]() mutable { moved.reset(); }).join();
    log = deletion.finish();
    EXPECT_FALSE(fs::exists(cachePath_));
    EXPECT_NE(std::string::npos,
              log.find(infoLine("Deleting temporary SQLite database '" + quoted(cachePath_) +
                                "' after last user finished.")))
        << log;
    // Covers side files too: nothing at all may remain next to the deleted database.
    EXPECT_TRUE(filesIn(tmp_).empty());
}

// Counterpart of the temporary handle: dropping the last reference closes the connection, and the
// later request finds the file still valid, so the count stays at one.
TEST_F(SQLiteCacheTest, PersistentHandleClosesButKeepsTheFile) {
    std::shared_ptr<CppSQLite3DB> handle;
    mivo::io::makePersistentCacheHandle(handle, request());
    handle.reset();
    EXPECT_TRUE(fs::exists(cache_));
    request();
    EXPECT_EQ(1, stub_.generations());
}

// The cache is made first and the directory protected afterwards. Reading a valid cache needs no
// write access, so no temporary one is made.
TEST_F(SQLiteCacheTest, WriteProtectedAnalysisUsesAValidCacheInPlace) {
    request();
    writeProtectAnalysisDirectory();
    bool temporary = true;
    auto db = request(prefs(1), &temporary);
    EXPECT_FALSE(temporary);
    EXPECT_EQ(cache_, cachePath_);
    EXPECT_EQ(1, stub_.generations());
    EXPECT_TRUE(filesIn(tmp_).empty());
}

// An empty TMPDIR counts as unset; both fall back to /tmp.
TEST_F(SQLiteCacheTest, TemporaryCachesGoToTmpdirElseToSlashTmp) {
    EXPECT_EQ(tmp_, mivo::io::temporaryCacheDirectory());
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(fs::path("/tmp"), mivo::io::temporaryCacheDirectory());
    ::unsetenv("TMPDIR");
    EXPECT_EQ(fs::path("/tmp"), mivo::io::temporaryCacheDirectory());
}

// The format error must reach the caller with its type unchanged, and the unfinished file must
// vanish in both places a cache can be built: beside the main file and, once that is protected, in
// the temporary directory.
TEST_F(SQLiteCacheTest, MalformedMainFileLeavesNoCacheBehind) {
    stub_.beforeInfo = [] { throw mivo::io::VanteqFileFormatError("Error reading ZOR files."); };
    EXPECT_THROW(request(), mivo::io::VanteqFileFormatError);
    EXPECT_FALSE(fs::exists(cache_));
    writeProtectAnalysisDirectory();
    EXPECT_THROW(request(), mivo::io::VanteqFileFormatError);
    EXPECT_TRUE(filesIn(tmp_).empty());
}

// Unlike the format error above, an exception of the SQLite wrapper is translated, so callers need
// not know that type. The check demands the prefix at position 0 of the message.
TEST_F(SQLiteCacheTest, SqlErrorsOfTheGenerationAreCacheErrorsAndLeaveNoFile) {
    stub_.beforeInfo = [] { throw CppSQLite3Exception(1, "boom"); };
    try {
        request();
        FAIL() << "no error";
    } catch (const mivo::io::VanteqCacheError& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Caught unexpected CppSQLite3Exception: ")) << e.what();
    }
    EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(SQLiteCacheTest, OldCacheStaysWhenTheMainFileDoesNotOpenAsARawFile) {
    struct Case {
        const char* name;
        std::string mainBytes;
    };
    // The explicit length of 8 is needed because the bytes contain zeros, at which a string built
    // from the bare literal would end.
    const std::vector<Case> cases = {
        {"empty main file", ""},
        {"block larger than the file", std::string("\xff\x00\x00\x00\x01\x30\xa0\xbf", 8)},
        {"wrong block version", std::string("\x08\x00\x00\x00\x01\x30\x00\x01", 8)},
    };
    // This text is no database, so it would be replaced as an unreadable cache if the main file
    // were sound. It must survive because the main file is opened before anything under the
    // cache's name is touched; the generator is not even started, hence the count of 0.
    const std::string mine = "a file of the caller's that is no cache";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mivo::test::writeFile(cache_, mine);
        mivo::test::writeFile(written_.main, c.mainBytes);
        EXPECT_THROW(request(), mivo::io::VanteqFileFormatError);
        EXPECT_EQ(mine, mivo::test::readFile(cache_));
    }
    EXPECT_EQ(0, stub_.generations());
}

// For x.sqlite the cache would bear the main file's own name, and generating it would overwrite
// the raw data. The request has to fail before that, leaving the copy at its full size.
TEST_F(SQLiteCacheTest, MainFileNamedLikeItsCacheIsRefused) {
    const fs::path main = analysis_ / "x.sqlite";
    fs::copy_file(written_.main, main);
    EXPECT_THROW(Vanteq::getValidSQLiteCache(main, cachePath_, nullptr, prefs(1)), mivo::io::VanteqCacheError);
    EXPECT_TRUE(fs::exists(main));
    EXPECT_EQ(fs::file_size(written_.main), fs::file_size(main));
}

// Two ways to be missing: the path itself does not exist, or the directory exists without its main
// file. Neither may leave a cache. The null pointer shows that callers may decline the temporary
// flag.
TEST_F(SQLiteCacheTest, MissingAnalysisTouchesNothing) {
    EXPECT_THROW(Vanteq::getValidSQLiteCache(dir_ / "nothing", cachePath_, nullptr, prefs(1)),
                 mivo::io::VanteqFileNotFoundError);
    fs::remove(written_.main);
    EXPECT_THROW(request(), mivo::io::VanteqFileNotFoundError);
    EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(SQLiteCacheTest, ConcurrentRequestsForOneNewCacheShareOneGeneration) {
    // The pause holds the first generation open long enough for the other threads to arrive while
    // it is running.
    stub_.beforeInfo = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    const int threads = 6;
    std::vector<std::thread> pool;
    // Each thread writes its own int. A vector of bool packs its elements into shared words, so
    // concurrent writes to it would be a data race.
    std::vector<int> ok(threads, 0);
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            // An exception leaving a thread's function would end the whole process, so it is
            // turned into a test failure here.
            try {
                // A path of its own for each thread, since cachePath_ is shared by the fixture and
                // would be written concurrently.
                fs::path path;
                auto db = Vanteq::getValidSQLiteCache(analysis_, path, nullptr, prefs(1));
                ok[i] = db && path == cache_ && db->queryScalarInt("SELECT COUNT(*) FROM Info", 0) == 1;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(1, stub_.generations());
    EXPECT_EQ(std::vector<int>(threads, 1), ok);
}

// Another process that keeps the analysis for longer than a request waits is left alone:
// a valid cache is still used in place (it is only ever replaced by a rename), else the
// request makes its own in the temporary directory.
TEST_F(SQLiteCacheTest, RequestThatWaitsInVainForAnotherProcessLeavesTheAnalysisAlone) {
    // Shortens the wait so that the two vain requests below take about 50 ms each; the former
    // value is put back at the end.
    const std::chrono::milliseconds previousWait = mivo::io::setCacheLockWaitForTests(std::chrono::milliseconds(50));
    {
        // Stands in for the other process. The enclosing block releases the lock, so the request
        // after it can build the cache in the analysis directory.
        const mivo::sys::AdvisoryLock other(analysis_, std::chrono::milliseconds(0));
        ASSERT_EQ(mivo::sys::AdvisoryLock::State::held, other.state());
        bool temporary = false;
        auto db = request(prefs(1), &temporary);
        ASSERT_TRUE(db);
        EXPECT_TRUE(temporary);
        EXPECT_EQ(tmp_, cachePath_.parent_path());
        EXPECT_FALSE(fs::exists(cache_));
        db.reset();
        // The plain database pointer closes the connection but does not delete the file; that is
        // the work of the temporary handle, which is not used here.
        fs::remove(cachePath_);
    }
    request();
    const ino_t inode = inodeOf(cache_);
    {
        const mivo::sys::AdvisoryLock other(analysis_, std::chrono::milliseconds(0));
        bool temporary = true;
        auto db = request(prefs(1), &temporary);
        ASSERT_TRUE(db);
        EXPECT_FALSE(temporary);
        EXPECT_EQ(cache_, cachePath_);
        EXPECT_EQ(inode, inodeOf(cache_));
    }
    // One for the temporary cache and one for the cache made between the two locks; the request
    // under the second lock reuses the latter.
    EXPECT_EQ(2, stub_.generations());
    EXPECT_TRUE(filesIn(tmp_).empty());
    mivo::io::setCacheLockWaitForTests(previousWait);
}

// A build whose process died is swept by the next generation; files that merely look
// alike are the user's and stay.
TEST_F(SQLiteCacheTest, UnfinishedBuildsOfDeadProcessesAreSweptAndLookalikesStay) {
    const fs::path unfinished = analysis_ / "analysis.sqlite-0a1b-2c3d-4e5f-6789.partial";
    // Each name departs from the pattern in one respect: no hex groups, upper-case digits, another
    // cache's name, or no ending. Loosening the pattern in any of these would delete a user's
    // file.
    const std::vector<fs::path> lookalikes = {
        analysis_ / "analysis.sqlite-backup.partial", analysis_ / "analysis.sqlite-0A1B-2C3D-4E5F-6789.partial",
        analysis_ / "other.sqlite-0a1b-2c3d-4e5f-6789.partial", analysis_ / "analysis.sqlite-0a1b-2c3d-4e5f-6789"};
    mivo::test::writeFile(unfinished, "half a cache");
    for (const fs::path& p : lookalikes)
        mivo::test::writeFile(p, "mine");
    // The name fits the pattern completely, but it is a directory, and the sweep takes regular
    // files only.
    fs::create_directory(analysis_ / "analysis.sqlite-1111-2222-3333-4444.partial");
    ASSERT_TRUE(request());
    EXPECT_FALSE(fs::exists(unfinished));
    for (const fs::path& p : lookalikes)
        EXPECT_EQ("mine", mivo::test::readFile(p)) << p;
    EXPECT_TRUE(fs::is_directory(analysis_ / "analysis.sqlite-1111-2222-3333-4444.partial"));
    // The raw files, the cache, the lookalikes and the directory.
    EXPECT_EQ(3 + 1 + lookalikes.size() + 1, filesIn(analysis_).size());
}

} // namespace

// Something other than a regular file under the cache's name is not a cache the library
// made: it is neither opened (SQLite would follow a link, and create the target of a
// dangling one), nor replaced; the cache is made in the temporary directory instead.
TEST_F(SQLiteCacheTest, SomethingElseUnderTheCacheNameIsLeftAloneAndTheCacheMadeInTheTemporaryDirectory) {
    const fs::path target = dir_ / "elsewhere" / "analysis.sqlite";
    fs::create_directory(target.parent_path());
    // A valid cache of this very analysis, so that only the kind of the name decides.
    request();
    // Moves the cache away instead of copying it, which frees the name for the objects the cases
    // put there.
    fs::rename(cache_, target);
    const std::string targetBytes = mivo::test::readFile(target);
    // Set back an hour so that even a write within the same second as the original would change
    // the time noticeably.
    const std::time_t targetTime = fs::last_write_time(target) - 3600;
    fs::last_write_time(target, targetTime);

    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"dangling link", [&] { fs::create_symlink(dir_ / "nowhere.sqlite", cache_); }},
        {"link to a valid cache elsewhere", [&] { fs::create_symlink(target, cache_); }},
        {"directory", [&] { fs::create_directory(cache_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Looks at the name itself without following a link. Following it would report the
        // dangling link as missing and the other as a regular file.
        const fs::file_type kind = fs::symlink_status(cache_).type();
        bool temporary = false;
        std::unique_ptr<CppSQLite3DB> db;
        ASSERT_NO_THROW(db = request(prefs(1), &temporary));
        ASSERT_TRUE(db);
        EXPECT_TRUE(temporary);
        EXPECT_EQ(tmp_, cachePath_.parent_path());
        EXPECT_EQ(kind, fs::symlink_status(cache_).type());
        // Opening the dangling link with SQLite would have created this file.
        EXPECT_FALSE(fs::exists(dir_ / "nowhere.sqlite"));
        EXPECT_EQ(targetBytes, mivo::test::readFile(target));
        EXPECT_EQ(targetTime, fs::last_write_time(target));
        db.reset();
        fs::remove(cachePath_);
        // Removes the link and not what it points to, so the target remains for the next case.
        fs::remove(cache_);
        fs::remove(dir_ / "nowhere.sqlite");
    }
}
