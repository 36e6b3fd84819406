// The advisory lock (exclusion of every other open of the locked file, the bounded wait,
// release) and exclusive file creation (new names only, never through a link).
#include "sysutils/FileCoordination.h"

#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace fs = boost::filesystem;
using mivo::sys::AdvisoryLock;
using namespace std::chrono_literals;

namespace {

// Both locks are taken by one thread of one process, so the exclusion has to hold between separate
// opens and not merely between processes. The loop repeats this for a directory and for a regular
// file inside it.
TEST(AdvisoryLockTest, ExcludesOtherHoldersForTheBoundedWaitAndIsReleasedByItsEnd) {
    mivo::test::TempDir dir;
    mivo::test::writeFile(dir / "main", "x");
    for (const fs::path& locked : {dir.path(), dir / "main"}) {
        SCOPED_TRACE(locked.string());
        {
            const AdvisoryLock first(locked, 0ms);
            ASSERT_EQ(AdvisoryLock::State::held, first.state()) << first.reason();
            const auto start = std::chrono::steady_clock::now();
            const AdvisoryLock second(locked, 100ms);
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(AdvisoryLock::State::timedOut, second.state());
            EXPECT_GE(waited, 100ms);
            // The upper bound is loose to allow for a busy machine; it only shows that the wait
            // ends.
            EXPECT_LT(waited, 2s);
        }
        // The zero wait leaves no time for a late release, so the end of the scope above must
        // already have freed the lock.
        EXPECT_EQ(AdvisoryLock::State::held, AdvisoryLock(locked, 0ms).state());
    }
    // Nothing was created beside what was locked.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

TEST(AdvisoryLockTest, AWaiterGetsTheLockOnceItsHolderLetsGo) {
    mivo::test::TempDir dir;
    std::unique_ptr<AdvisoryLock> first(new AdvisoryLock(dir.path(), 0ms));
    // This assertion must precede the thread: returning early with a joinable thread would
    // terminate the program.
    ASSERT_EQ(AdvisoryLock::State::held, first->state());
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        first.reset();
    });
    // Waits up to ten seconds for a release due after about 50 ms. If the release happens first,
    // the lock is simply free and the test still holds.
    const AdvisoryLock second(dir.path(), 10s);
    releaser.join();
    EXPECT_EQ(AdvisoryLock::State::held, second.state());
}

TEST(AdvisoryLockTest, AMissingFileLocksNothing) {
    mivo::test::TempDir dir;
    // A file that cannot be opened is reported as unavailable, distinct from timedOut, and the
    // attempt must not create it.
    const AdvisoryLock lock(dir / "missing", 10s);
    EXPECT_EQ(AdvisoryLock::State::unavailable, lock.state());
    EXPECT_FALSE(lock.reason().empty());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(CreateNewFileTest, CreatesOnlyNewNamesAndNeverThroughALink) {
    mivo::test::TempDir dir;
    boost::system::error_code ec;
    ASSERT_TRUE(mivo::sys::createNewFile(dir / "new", 0600, ec)) << ec.message();
    struct stat s {};
    ASSERT_EQ(0, ::stat((dir / "new").c_str(), &s));
    // The mask strips the file type but keeps the setuid, setgid and sticky bits, so an extra one
    // would fail the comparison.
    EXPECT_EQ(0600u, s.st_mode & 07777);
    EXPECT_EQ(0, s.st_size);

    mivo::test::writeFile(dir / "new", "kept");
    // The link points to a name that does not exist. A plain creating open would follow it and
    // create the target, which the check after the loop would reveal.
    fs::create_symlink(dir / "target", dir / "dangling");
    for (const char* name : {"new", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(mivo::sys::createNewFile(dir / name, 0600, ec));
        EXPECT_EQ(boost::system::errc::file_exists, ec.value());
    }
    EXPECT_EQ("kept", mivo::test::readFile(dir / "new"));
    EXPECT_FALSE(fs::exists(dir / "target"));
    // A missing parent directory gives its own error, so callers can tell it from a name already
    // taken.
    EXPECT_FALSE(mivo::sys::createNewFile(dir / "missing" / "file", 0600, ec));
    EXPECT_EQ(boost::system::errc::no_such_file_or_directory, ec.value());
}

} // namespace
