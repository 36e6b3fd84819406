// The log file sink: size texts, settings, placeholders, both rolling types with
// their backup sets, and the size limit itself.
#include "logger/RollingFileSink.h"

#include "sysutils/Paths.h"
#include "sysutils/Process.h"
#include "tests/logger/CapturedOutput.h"
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace impl = mivo::logging::impl;
namespace fs = boost::filesystem;
namespace pt = boost::property_tree;
using mivo::logging::Level;
using mivo::test::readFile;

namespace {

// The sink tests wrap a fragment of XML settings in a sink element, build a real sink on a file in
// a temporary directory, and then check its getters or the files it leaves on disk. Lines written
// through bigLine are large enough to make the following write roll the file, and markOf tells by
// the first character which line ended up in which file. Size texts and placeholders are tested
// without a sink, through the free functions that handle them. The environment variables set here
// stay set for the rest of the process, so their names must not clash with those of other tests.
pt::ptree sinkElement(const std::string& children) {
    std::istringstream in("<sink name='f' class='mivo.logging.RollingFileSink'>" + children + "</sink>");
    pt::ptree document;
    pt::read_xml(in, document);
    return document.get_child("sink");
}

// The path goes into the XML unescaped, so it must not contain characters such as & or <.
std::string filePath(const fs::path& file) {
    return "<file-path>" + file.string() + "</file-path>";
}

// A line that alone exceeds the smallest size limit (10240 bytes), marked by its first character.
impl::LogEvent bigLine(char mark) {
    // With its line feed the text is 10241 bytes, one more than the limit, so a file that holds a
    // single such line is rolled by the next write.
    return impl::LogEvent{std::string(10240, mark) + "\n", Level::INFO};
}

char markOf(const fs::path& file) {
    const std::string content = readFile(file);
    // The question mark is not used as a mark by any test, so an empty file fails the comparison
    // instead of reading past the end of the string.
    return content.empty() ? '?' : content[0];
}

} // namespace

TEST(RollingFileSink, SizeTextsParseAsSpecified) {
    // An empty optional means the text is refused, which is different from a size of 0. Units are
    // powers of 1024. The upper bound is that of a signed 64-bit number: 7 E is 7 * 2^60 and fits,
    // while 8 E is 2^63, one more than the largest value. Blanks may stand around the text and
    // before the unit, but not between the unit letter and its B.
    const std::pair<const char*, boost::optional<std::int64_t>> cases[] = {
        {"1024000", 1024000},
        {"  500 k", 500 * 1024},
        {"10M", 10ll << 20},
        {"10 MiB", 10ll << 20},
        {"10MiB  ", 10ll << 20},
        {"7 B", 7},
        {"3 KiB", 3072},
        {"+5\t", 5},
        {"2 T", 2ll << 40},
        {"1 G\tB", boost::none},
        {"1 GB", 1ll << 30},
        {"7 E", 7ll << 60},
        {"8 E", boost::none},
        {"1 Z", boost::none},
        {"0 Y", 0},
        {"10 kb", boost::none},
        {"10 MB x", boost::none},
        {"2 G B", boost::none},
        {"10 P", boost::none},
        {"-1", boost::none},
        {"", boost::none},
        {"   ", boost::none},
        {"abc", boost::none},
        {"99999999999999999999", boost::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, impl::parseFileSize(c.first)) << "'" << c.first << "'";
}

TEST(RollingFileSink, SettingsTakeDefaultsAndBounds) {
    mivo::test::TempDir dir;
    // A size of 0 is kept, while a positive one below 10240 is raised to it: 3 KiB is 3072 and
    // becomes 10240, 20K is 20480 and stays. A size that cannot be parsed gives the default
    // 1024000. The backup count is read more strictly than the size: a leading blank, trailing
    // characters, zero, a negative number or an overflow all give the default 10.
    struct Case {
        const char* children;
        std::int64_t size;
        std::int32_t backups;
    } cases[] = {
        {"", 1024000, 10},
        {"<max-file-size>0</max-file-size>", 0, 10},
        {"<max-file-size>100</max-file-size>", 10240, 10},
        {"<max-file-size>abc</max-file-size>", 1024000, 10},
        {"<max-file-size>10 P</max-file-size>", 1024000, 10},
        {"<max-file-size>1 K</max-file-size>", 10240, 10},
        {"<max-file-size>3 KiB</max-file-size>", 10240, 10},
        {"<max-file-size>20K</max-file-size>", 20480, 10},
        {"<max-backups>0</max-backups>", 1024000, 10},
        {"<max-backups>-3</max-backups>", 1024000, 10},
        {"<max-backups> 5</max-backups>", 1024000, 10},
        {"<max-backups>5x</max-backups>", 1024000, 10},
        {"<max-backups>+3</max-backups>", 1024000, 3},
        {"<max-backups>99999999999</max-backups>", 1024000, 10},
    };
    for (const Case& c : cases) {
        // The file path is included in each case because a sink cannot be built without it. The
        // sink goes out of scope before the next case opens the same file.
        impl::RollingFileSink sink(sinkElement(filePath(dir / "app.log") + c.children));
        EXPECT_EQ(c.size, sink.maxFileSize()) << c.children;
        EXPECT_EQ(c.backups, sink.maxBackups()) << c.children;
    }
}

TEST(RollingFileSink, RollingTypeIsReadAndAnUnknownOneReported) {
    mivo::test::TempDir dir;
    const std::string file = filePath(dir / "app.log");
    EXPECT_EQ(impl::RollingFileSink::ResetOldest, impl::RollingFileSink(sinkElement(file)).rollingType());
    EXPECT_EQ(impl::RollingFileSink::SteadyRotate,
              impl::RollingFileSink(sinkElement(file + "<rolling-type>steady-rotate</rolling-type>")).rollingType());
    // The capture begins after the sinks with valid settings are built, so it holds only what the
    // unknown type causes.
    mivo::test::CapturedOutput err(STDERR_FILENO);
    const impl::RollingFileSink sink(sinkElement(file + "<rolling-type>sideways</rolling-type>"));
    // The expression must match the whole captured text, so a second message would fail the test.
    // The source line number is left open, so that edits to the sink do not break the test.
    EXPECT_THAT(err.finish(), testing::MatchesRegex(">>>>>>>>\\|- WARN in \\[mivo-logconf:rolling_file_sink:[0-9]+\\] - "
                                                    "Invalid rolling-type provided: sideways\n"));
    EXPECT_EQ(impl::RollingFileSink::ResetOldest, sink.rollingType());
}

TEST(RollingFileSink, PlaceholdersExpand) {
    ::setenv("MIVO_TEST_LOGDIR", "/var/log/mivo", 1);
    ::unsetenv("MIVO_TEST_UNSET");
    ::setenv("MIVO_TEST_NESTED", "${pid}", 1);
    // The values expected for the process and its directories are computed at run time, since they
    // differ from run to run and between machines.
    const std::string pid = std::to_string(mivo::sys::currentProcessId());
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", mivo::sys::currentProcessId());
    const std::string exeHome = mivo::sys::executablePath().parent_path().string();
    // An unset variable expands to nothing, but an empty variable name or an unknown placeholder
    // stays as written and the expansion goes on behind it. A dollar sign without a brace ends the
    // expansion, so the ${pid} after $x stays too. The nested case shows that a variable's value
    // is expanded in turn.
    const std::pair<std::string, std::string> cases[] = {
        {"${exe.home}/logs/${xpid}.log", exeHome + "/logs/" + hex + ".log"},
        {"/l/${pid}.log", "/l/" + pid + ".log"},
        {"${user.home}/x", mivo::sys::userHome().string() + "/x"},
        {"${user.data.home}/x", mivo::sys::userDataHome().string() + "/x"},
        {"${env:MIVO_TEST_LOGDIR}/x.log", "/var/log/mivo/x.log"},
        {"${env:MIVO_TEST_UNSET}/x.log", "/x.log"},
        {"/a/${env:}/${foo}/${pid}", "/a/${env:}/${foo}/" + pid},
        {"/a/$x/${pid}.log", "/a/$x/${pid}.log"},
        {"/a/${pid", "/a/${pid"},
        {"/a/${env:MIVO_TEST_NESTED}.log", "/a/" + pid + ".log"},
    };
    for (const auto& c : cases) {
        std::string path = c.first;
        impl::expandPlaceholders(path);
        EXPECT_EQ(c.second, path) << c.first;
    }
}

TEST(RollingFileSink, PlaceholderThatReproducesItselfIsAnError) {
    ::setenv("MIVO_TEST_SELF", "a${env:MIVO_TEST_SELF}", 1);
    ::setenv("MIVO_TEST_PING", "${env:MIVO_TEST_PONG}", 1);
    ::setenv("MIVO_TEST_PONG", "x${env:MIVO_TEST_PING}", 1);
    // The first text grows by one "a" with every expansion. The second goes from PING to PONG and
    // back, so comparing a placeholder only with its own direct value would not detect it.
    for (const char* text : {"/l/${env:MIVO_TEST_SELF}.log", "/l/${env:MIVO_TEST_PING}.log"}) {
        std::string path = text;
        try {
            impl::expandPlaceholders(path);
            ADD_FAILURE() << "expanded " << text;
        } catch (const std::runtime_error& e) {
            // Only the start of the message is checked, which leaves open which variable of a
            // cycle is named.
            EXPECT_THAT(e.what(), testing::StartsWith("Placeholder expands without end: ${env:MIVO_TEST_"));
        }
    }
}

TEST(RollingFileSink, CreatesDirectoriesAndNeedsADirectoryPart) {
    mivo::test::TempDir dir;
    const fs::path file = dir / "a" / "b" / "app.log";
    {
        // Neither of the two directories exists yet, so the constructor has to create both. The
        // block destroys the sink before the file is read.
        impl::RollingFileSink sink(sinkElement(filePath(file)));
        sink.write(impl::LogEvent{"one\ntwo\n", Level::INFO});
    }
    EXPECT_EQ("one\ntwo\n", readFile(file)); // line feeds are stored as they are
    // A bare file name fails because it has no directory part, whereas a missing path element
    // already fails in the property tree lookup, hence the different exception types.
    EXPECT_THROW(impl::RollingFileSink(sinkElement("<file-path>app.log</file-path>")), fs::filesystem_error);
    EXPECT_THROW(impl::RollingFileSink(sinkElement("<max-backups>1</max-backups>")), pt::ptree_bad_path);
}

TEST(RollingFileSink, FileOfExactlyTheLimitDoesNotRoll) {
    mivo::test::TempDir dir;
    const fs::path file = dir / "app.log";
    impl::RollingFileSink sink(sinkElement(filePath(file)));
    // 1023999 characters and the line feed make exactly 1024000 bytes, the default limit.
    sink.write(impl::LogEvent{std::string(1023999, 'a') + "\n", Level::INFO});
    ASSERT_EQ(1024000u, fs::file_size(file));
    // The size is compared before the line is written and a file at the limit is not yet over it,
    // so this line still goes into the same file and brings it to 1024002 bytes.
    sink.write(impl::LogEvent{"b\n", Level::INFO});
    EXPECT_FALSE(fs::exists(dir / "app.bak_0.log"));
    // Now the file is over the limit, so it becomes the backup first and this line starts a new
    // one. A file can therefore exceed the limit by its last line.
    sink.write(impl::LogEvent{"c\n", Level::INFO});
    EXPECT_EQ(1024002u, fs::file_size(dir / "app.bak_0.log"));
    EXPECT_EQ("c\n", readFile(file));
}

TEST(RollingFileSink, ResetOldestFillsTheSlotsInTurn) {
    mivo::test::TempDir dir;
    const fs::path file = dir / "app.log";
    // The limit of 1 is raised to 10240, so each big line still fills a file of its own.
    impl::RollingFileSink sink(sinkElement(filePath(file) + "<max-file-size>1</max-file-size><max-backups>3</max-backups>"));
    // B, C and D move A, B and C into slots 0, 1 and 2. E finds all three slots used and puts D
    // into slot 0, where the oldest line A is lost.
    for (char mark : std::string("ABCDE"))
        sink.write(bigLine(mark));
    EXPECT_EQ('E', markOf(file));
    EXPECT_EQ('D', markOf(dir / "app.bak_0.log"));
    EXPECT_EQ('B', markOf(dir / "app.bak_1.log"));
    EXPECT_EQ('C', markOf(dir / "app.bak_2.log"));
    EXPECT_FALSE(fs::exists(dir / "app.bak_3.log"));
    EXPECT_EQ(10241u, fs::file_size(dir / "app.bak_0.log"));
}

TEST(RollingFileSink, SteadyRotateKeepsTheNewestBackupFirst) {
    mivo::test::TempDir dir;
    const fs::path file = dir / "app.log";
    impl::RollingFileSink sink(sinkElement(filePath(file) +
                                           "<max-file-size>10240</max-file-size><max-backups>3</max-backups>"
                                           "<rolling-type>steady-rotate</rolling-type>"));
    // Each roll shifts the backups up by one number and puts the latest file into slot 0. After D
    // the slots hold C, B and A; E makes them D, C and B, and A drops out.
    for (char mark : std::string("ABCDE"))
        sink.write(bigLine(mark));
    EXPECT_EQ('E', markOf(file));
    EXPECT_EQ('D', markOf(dir / "app.bak_0.log"));
    EXPECT_EQ('C', markOf(dir / "app.bak_1.log"));
    EXPECT_EQ('B', markOf(dir / "app.bak_2.log"));
    EXPECT_FALSE(fs::exists(dir / "app.bak_3.log"));
}

TEST(RollingFileSink, SteadyRotateWithOneBackupAndAFileWithoutExtension) {
    mivo::test::TempDir dir;
    const fs::path file = dir / "app";
    impl::RollingFileSink sink(sinkElement(filePath(file) +
                                           "<max-file-size>10240</max-file-size><max-backups>1</max-backups>"
                                           "<rolling-type>steady-rotate</rolling-type>"));
    // With a single slot there is nothing to shift: B moves A into it, and C replaces A with B.
    // Without an extension the backup suffix simply ends the name.
    for (char mark : std::string("ABC"))
        sink.write(bigLine(mark));
    EXPECT_EQ('C', markOf(file));
    EXPECT_EQ('B', markOf(dir / "app.bak_0"));
    EXPECT_FALSE(fs::exists(dir / "app.bak_1"));
}

// The reopen after a roll fails when the log path is a link to a running program
// (opening that for writing fails with "text file busy", also for root) and the
// backup name is too long to rename the link away. The sink then writes to the
// error channel and tries the file again before each later line.
TEST(RollingFileSink, FailedReopenFallsBackToTheErrorChannelAndIsRetriedAtTheNextWrite) {
    mivo::test::TempDir dir;
    // The log name has 247 + 4 = 251 characters, and the backup part .bak_0 adds 6 to make 257,
    // over the usual limit of 255 bytes for a file name.
    const std::string stem(251 - 4, 'a'); // the name fits, its backup name does not
    const fs::path file = dir / (stem + ".log");
    impl::RollingFileSink sink(sinkElement(filePath(file) + "<max-file-size>10240</max-file-size>"));
    const fs::path program = mivo::sys::executablePath();
    // Append mode does not truncate, so the running program stays intact even where the probe
    // succeeds.
    if (FILE* probe = std::fopen(program.c_str(), "a")) {
        std::fclose(probe);
        GTEST_SKIP() << "this system lets a running program be opened for writing";
    }
    // The link can only take the log's place once the file the sink created there is gone.
    fs::remove(file);
    fs::create_symlink(program, file);

    mivo::test::CapturedOutput failing(STDERR_FILENO);
    sink.write(impl::LogEvent{"first\n", Level::INFO});  // rolls, reopen fails
    sink.write(impl::LogEvent{"second\n", Level::INFO}); // reopen fails again
    const std::string errors = failing.finish();
    EXPECT_THAT(errors, testing::HasSubstr("Error when trying to rename log file to backup one.\n"));
    EXPECT_THAT(errors, testing::HasSubstr("Failed to open file for writing: " + file.string() +
                                           "\nFalling back to output into error channel instead\n"));
    EXPECT_THAT(errors, testing::HasSubstr("first\n"));
    EXPECT_THAT(errors, testing::HasSubstr("second\n"));

    // This removes the link itself and not the program it points to, so the path can be created as
    // an ordinary file again.
    fs::remove(file);
    mivo::test::CapturedOutput recovered(STDERR_FILENO);
    sink.write(impl::LogEvent{"third\n", Level::INFO});
    // Nothing on the error channel shows that the sink has returned to the file. The lines that
    // went to the channel meanwhile are not written again, so the file holds only the third.
    EXPECT_EQ("", recovered.finish());
    EXPECT_EQ("third\n", readFile(file));
}
