// Several processes on one analysis at once, over the real cache generator: they share one
// generation of a fresh or outgrown cache, nobody sees a half-built one, a generation
// killed midway leaves nothing broken behind, and an open old cache stays readable.
// The processes are cache_request_process (CacheRequestProcess.cpp).
#include "io/vanteq/Vanteq.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/GeneratedCache.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = boost::filesystem;

namespace mivo { namespace io { namespace vanteq { namespace {

// An analysis of one segment and `spectra` spectra; written again with more, its raw files grow.
void writeAnalysis(const fs::path& dir, int spectra) {
    test::ZorAnalysis a;
    a.blocks.push_back(segment(1));
    for (int i = 1; i <= spectra; ++i)
        a.blocks.push_back(spectrum(i, 1, quickInfo(key(0, 2, 0, 0), 1000u * i, {}, 7, "")));
    test::ZorAnalysisWriter::write(a, dir);
}

// Moves a descriptor above the numbers the started processes use for theirs.
int highDescriptor(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

// Processes started from cache_request_process, each released through a pipe of its own
// (so that a quick one cannot take another's turn), all reporting through one pipe;
// whatever is still running at the end is killed.
class Processes {
public:
    explicit Processes(const fs::path& outputs) : outputs_(outputs) {
        fs::create_directories(outputs_);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        report_[0] = highDescriptor(fds[0]);
        report_[1] = highDescriptor(fds[1]);
    }
    ~Processes() {
        for (pid_t pid : running_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : releases_)
            ::close(fd);
        for (int fd : report_)
            ::close(fd);
    }
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    // Starts one process with the arguments; its stdout is a file of its own.
    pid_t start(const std::vector<std::string>& arguments) {
        const fs::path output = outputs_ / ("process-" + std::to_string(outputFiles_.size()) + ".txt");
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        const int releaseRead = highDescriptor(fds[0]);
        releases_.push_back(highDescriptor(fds[1]));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, releaseRead, 3);
        posix_spawn_file_actions_adddup2(&actions, report_[1], 4);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {MIVO_CACHE_REQUEST_PROCESS};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(releaseRead);
        if (error != 0)
            throw std::runtime_error("posix_spawn failed");
        running_.push_back(pid);
        outputFiles_.push_back(output);
        return pid;
    }

    // Lets the next request of every process go, at (nearly) the same moment.
    void releaseAll() {
        for (int fd : releases_)
            ASSERT_EQ(1, ::write(fd, "x", 1));
    }

    // The number of reports that arrive within the time.
    int awaitReports(int expected, std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        int received = 0;
        while (received < expected) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p = {report_[0], POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0)
                break;
            char bytes[64];
            const ssize_t n = ::read(report_[0], bytes, std::min<std::size_t>(sizeof bytes, expected - received));
            if (n <= 0)
                break;
            received += static_cast<int>(n);
        }
        return received;
    }

    // The wait status of a process once it has ended.
    int wait(pid_t pid) {
        int status = 0;
        EXPECT_EQ(pid, ::waitpid(pid, &status, 0));
        running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
        return status;
    }
    // Every process ended with status 0.
    void expectAllSucceed() {
        for (pid_t pid : std::vector<pid_t>(running_)) {
            const int status = wait(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        }
    }

    // What the processes wrote since the last call.
    std::string newOutput() {
        read_.resize(outputFiles_.size(), 0);
        std::string fresh;
        for (std::size_t i = 0; i < outputFiles_.size(); ++i) {
            const std::string all = test::readFile(outputFiles_[i]);
            fresh += all.substr(std::min(read_[i], all.size()));
            read_[i] = all.size();
        }
        return fresh;
    }

private:
    fs::path outputs_;
    std::vector<int> releases_;
    int report_[2] = {-1, -1};
    std::vector<pid_t> running_;
    std::vector<fs::path> outputFiles_;
    std::vector<std::size_t> read_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

const std::set<std::string> RAW_FILES = {"analysis.zor", "analysis.zor_idx", "analysis.zor_xtr"};
const std::set<std::string> RAW_FILES_AND_CACHE = {"analysis.zor", "analysis.zor_idx", "analysis.zor_xtr",
                                                   "analysis.sqlite"};

// A complete cache of that many spectra, and nothing else beside the raw files.
void expectCompleteCache(const fs::path& analysis, int spectra) {
    EXPECT_EQ(RAW_FILES_AND_CACHE, namesIn(analysis));
    CppSQLite3DB db;
    db.openFile((analysis / "analysis.sqlite").string());
    EXPECT_EQ("ok", std::string(db.executeQuery("PRAGMA integrity_check").columnText(0)));
    EXPECT_EQ(spectra, db.queryScalarInt("SELECT COUNT(*) FROM Spectra", -1));
    EXPECT_EQ(spectra, db.queryScalarInt(("SELECT COUNT(DISTINCT Id) FROM Spectra WHERE Id BETWEEN 1 AND " +
                                          std::to_string(spectra)).c_str(), -1));
}

// Whatever is under the cache's name is no half-built cache: absent, or complete and committed.
void expectNoBrokenCache(const fs::path& analysis) {
    const fs::path cache = analysis / "analysis.sqlite";
    if (!fs::exists(cache))
        return;
    CppSQLite3DB db;
    db.openFile(cache.string());
    EXPECT_EQ("ok", std::string(db.executeQuery("PRAGMA integrity_check").columnText(0)));
    EXPECT_EQ("1.6.2c", std::string(db.executeQuery("SELECT SchemaVersion FROM Info").columnText(0)));
}

std::string info(const std::string& text) { return "[INFO ] mivo.io.vanteq: " + text + "\n"; }

const auto REPORT_WITHIN = std::chrono::seconds(60);

TEST(SQLiteCacheProcessesTest, ProcessesAskingAtOnceShareOneGenerationOfAFreshAndOfAnOutgrownCache) {
    const int rounds = 20, processes = 6, spectra = 40, grownSpectra = 60;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TempDir dir;
        const fs::path analysis = dir / "a";
        fs::create_directory(analysis);
        writeAnalysis(analysis, spectra);
        const fs::path cache = analysis / "analysis.sqlite";
        const std::string generating = info("Generating new SQLite cache in analysis directory: " + cache.string());
        const std::string outgrown = info("Existing SQLite cache '\"" + cache.string() +
                                          "\"' was generated for differently-sized ZOR/XTR/IDX => inconsistent.");

        Processes group(dir / "out");
        for (int i = 0; i < processes; ++i)
            group.start({analysis.string(), std::to_string(spectra), std::to_string(grownSpectra)});
        group.releaseAll();
        ASSERT_EQ(processes, group.awaitReports(processes, REPORT_WITHIN));
        const std::string fresh = group.newOutput();
        EXPECT_EQ(1u, occurrences(fresh, generating)) << fresh;
        EXPECT_EQ(0u, occurrences(fresh, "FAILED")) << fresh;
        EXPECT_EQ(0u, occurrences(fresh, "tmpdir")) << fresh;
        expectCompleteCache(analysis, spectra);

        writeAnalysis(analysis, grownSpectra);
        group.releaseAll();
        ASSERT_EQ(processes, group.awaitReports(processes, REPORT_WITHIN));
        group.expectAllSucceed();
        const std::string grown = group.newOutput();
        EXPECT_EQ(1u, occurrences(grown, generating)) << grown;
        EXPECT_EQ(1u, occurrences(grown, outgrown)) << grown;
        EXPECT_EQ(0u, occurrences(grown, "FAILED")) << grown;
        EXPECT_EQ(0u, occurrences(grown, "tmpdir")) << grown;
        expectCompleteCache(analysis, grownSpectra);
        if (HasFailure())
            break;
    }
}

TEST(SQLiteCacheProcessesTest, KilledGenerationLeavesNoBrokenCacheAndTheNextRequestsSucceed) {
    struct Case {
        const char* name;
        bool previousCache;  // a valid cache of the smaller analysis is there before it grows
        int waiting;         // processes that ask while the generation is stopped
    };
    const Case cases[] = {{"fresh analysis, next request afterwards", false, 0},
                          {"outgrown cache, requests waiting", true, 3}};
    const int spectra = 30, grownSpectra = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path analysis = dir / "a";
        fs::create_directory(analysis);
        writeAnalysis(analysis, spectra);
        int expected = spectra;
        if (c.previousCache) {
            fs::path path;
            Vanteq::VariablesPrefs prefs;
            ASSERT_TRUE(Vanteq::getValidSQLiteCache(analysis, path, nullptr, prefs));
            writeAnalysis(analysis, grownSpectra);
            expected = grownSpectra;
        }

        Processes group(dir / "out");
        const pid_t stopped = group.start({"--stop", analysis.string()});
        ASSERT_EQ(1, group.awaitReports(1, REPORT_WITHIN)) << group.newOutput();
        expectNoBrokenCache(analysis);
        for (int i = 0; i < c.waiting; ++i)
            group.start({analysis.string(), std::to_string(expected)});
        group.releaseAll();
        // They wait for the stopped generation instead of failing or generating beside it.
        EXPECT_EQ(0, group.awaitReports(c.waiting, std::chrono::milliseconds(c.waiting ? 300 : 0)));
        expectNoBrokenCache(analysis);

        ::kill(stopped, SIGKILL);
        const int status = group.wait(stopped);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        if (c.waiting) {
            ASSERT_EQ(c.waiting, group.awaitReports(c.waiting, REPORT_WITHIN));
            group.expectAllSucceed();
            const std::string output = group.newOutput();
            EXPECT_EQ(0u, occurrences(output, "FAILED")) << output;
            EXPECT_EQ(2u, occurrences(output, "Generating new SQLite cache in analysis directory")) << output;
        } else {
            // At most the unfinished build is left, under a name of its own.
            std::set<std::string> names = namesIn(analysis);
            for (auto it = names.begin(); it != names.end();)
                it = it->compare(0, 16, "analysis.sqlite-") == 0 && fs::path(*it).extension() == ".partial"
                         ? names.erase(it)
                         : std::next(it);
            EXPECT_EQ(RAW_FILES, names);
            fs::path path;
            Vanteq::VariablesPrefs prefs;
            ASSERT_TRUE(Vanteq::getValidSQLiteCache(analysis, path, nullptr, prefs));
        }
        expectCompleteCache(analysis, expected);
    }
}

// The old cache goes from its name only: a connection to it goes on reading what it held.
TEST(SQLiteCacheProcessesTest, ConnectionToTheOldCacheReadsOnWhileItIsReplaced) {
    test::TempDir dir;
    writeAnalysis(dir.path(), 10);
    fs::path path;
    Vanteq::VariablesPrefs prefs;
    std::unique_ptr<CppSQLite3DB> old = Vanteq::getValidSQLiteCache(dir.path(), path, nullptr, prefs);
    writeAnalysis(dir.path(), 20);
    std::unique_ptr<CppSQLite3DB> replaced = Vanteq::getValidSQLiteCache(dir.path(), path, nullptr, prefs);
    EXPECT_EQ(20, replaced->queryScalarInt("SELECT COUNT(*) FROM Spectra", -1));
    EXPECT_EQ(10, old->queryScalarInt("SELECT COUNT(*) FROM Spectra", -1));
    EXPECT_EQ("ok", std::string(old->executeQuery("PRAGMA integrity_check").columnText(0)));
    old.reset();
    expectCompleteCache(dir.path(), 20);
}

// An opened analysis reads its cache in one long read transaction: other processes still
// re-use that cache and replace it once it is outgrown, and so does this process.
TEST(SQLiteCacheProcessesTest, AnOpenedAnalysisBlocksNoProcessReusingOrReplacingItsCache) {
    const int spectra = 10, grownSpectra = 20, processes = 3;
    test::TempDir dir;
    const fs::path analysis = dir / "a";
    fs::create_directory(analysis);
    writeAnalysis(analysis, spectra);
    const Vanteq opened(analysis, Vanteq::CalibrationPrefs(), Vanteq::VariablesPrefs());

    Processes group(dir / "out");
    for (int i = 0; i < processes; ++i)
        group.start({analysis.string(), std::to_string(spectra), std::to_string(grownSpectra)});
    group.releaseAll();
    ASSERT_EQ(processes, group.awaitReports(processes, REPORT_WITHIN)) << group.newOutput();
    EXPECT_EQ(0u, occurrences(group.newOutput(), "Generating")) << "re-used";

    writeAnalysis(analysis, grownSpectra);
    group.releaseAll();
    ASSERT_EQ(processes, group.awaitReports(processes, REPORT_WITHIN)) << group.newOutput();
    group.expectAllSucceed();
    const std::string grown = group.newOutput();
    EXPECT_EQ(0u, occurrences(grown, "FAILED")) << grown;
    EXPECT_EQ(0u, occurrences(grown, "tmpdir")) << grown;
    expectCompleteCache(analysis, grownSpectra);

    writeAnalysis(analysis, spectra);
    fs::path path;
    bool temporary = true;
    ASSERT_TRUE(Vanteq::getValidSQLiteCache(analysis, path, &temporary, Vanteq::VariablesPrefs()));
    EXPECT_FALSE(temporary);
    expectCompleteCache(analysis, spectra);
}

}}}} // namespace mivo::io::vanteq::(anonymous)
