// Where a host's configuration comes from: the probe programs are copied into a
// fresh directory beside their configuration files and run there.
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = boost::filesystem;
using mivo::test::readFile;
using mivo::test::writeFile;

namespace {

// The level is the one part that varies, so the threshold printed by the probe tells which
// configuration won: DEBUG gives 1, INFO 2, WARN 3, ERROR 4 and FATAL 5. Its sink writes to
// standard output, unlike the default, which sends the FATAL line to standard error.
std::string document(const char* level) {
    return std::string("<mivo-logconf><sink name=\"out\" class=\"mivo.logging.StdOutSink\"/>"
                       "<root level=\"") + level + "\"><sink ref=\"out\"/></root></mivo-logconf>";
}

// The whole report of a path export whose file cannot be opened, as a pattern.
std::string unopenablePathReport(const std::string& path) {
    // Brackets and bars are escaped because the result is used as a regular expression. The path
    // goes in unescaped, so a character such as + in it would act as an operator; the dots in the
    // paths used here match themselves.
    return ">>>>>>>>\\|- ERROR in \\[mivo-logconf:logger_config:[0-9]+\\] - "
           "mivo_logging_get_logconf_path returned a file path that cannot be opened: " + path + "\n";
}

struct ProbeRun {
    std::string out;
    std::string err;
};

// Runs a copy of a probe in its own temporary directory, so no other configuration file lies
// beside it. The copy is named host, which is why the tests call the file named after the
// executable host-mivo-logconf.xml.
class Lookup {
public:
    explicit Lookup(const char* probe) : exe_(dir_.path() / "host") {
        fs::copy_file(probe, exe_);
        fs::permissions(exe_, fs::owner_all);
    }

    void file(const std::string& name, const std::string& content) { writeFile(dir_ / name, content); }
    const fs::path& dir() const { return dir_.path(); }

    // The environment text is placed before the command as shell assignments, so values with
    // blanks or shell characters must arrive quoted. The change of directory makes relative paths
    // such as by-path.xml resolve beside the probe. Each run overwrites the two output files of
    // the one before.
    ProbeRun run(const std::string& environment = std::string()) const {
        const std::string command = "cd '" + dir_.path().string() + "' && " + environment + " ./host > out.txt 2> err.txt";
        // The probe returns 0 once it has logged its line, even if its first attempt failed; 1
        // means that both attempts failed.
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return ProbeRun{readFile(dir_ / "out.txt"), readFile(dir_ / "err.txt")};
    }

private:
    // Must stay declared before exe_, whose initialiser uses the directory's path.
    mivo::test::TempDir dir_;
    fs::path exe_;
};

} // namespace

// The FATAL probe line is expected on standard error, and the threshold of 2 is INFO.
TEST(ConfigurationLookup, WithoutExportAndFileTheDefaultConsoleSinkAtInfo) {
    Lookup lookup(MIVO_PROBE_PLAIN);
    const ProbeRun run = lookup.run();
    EXPECT_THAT(run.out, testing::StartsWith("threshold=2 sinks=1 xmlCalls=0 pathCalls=0\n"));
    EXPECT_THAT(run.err, testing::MatchesRegex(".* \\[FATAL\\] mivo.probe: probe line\n"));
}

// The threshold of 3 belongs to the WARN file, where the directory file would give 4. An empty
// error stream shows that the unused file causes no report.
TEST(ConfigurationLookup, ExecutableNamedFileWinsOverTheDirectoryFile) {
    Lookup lookup(MIVO_PROBE_PLAIN);
    lookup.file("host-mivo-logconf.xml", document("WARN"));
    lookup.file("mivo-logconf.xml", document("ERROR"));
    const ProbeRun run = lookup.run();
    EXPECT_THAT(run.out, testing::StartsWith("threshold=3 sinks=1"));
    EXPECT_THAT(run.out, testing::MatchesRegex("(.|\n)* \\[FATAL\\] mivo.probe: probe line\n"));
    EXPECT_EQ("", run.err);
}

// Text that is not well-formed XML moves the lookup on to the next file, here the one with ERROR,
// which gives threshold 4.
TEST(ConfigurationLookup, BrokenFirstFileIsReportedAndTheSecondUsed) {
    Lookup lookup(MIVO_PROBE_PLAIN);
    lookup.file("host-mivo-logconf.xml", "<mivo-logconf><sink");
    lookup.file("mivo-logconf.xml", document("ERROR"));
    const ProbeRun run = lookup.run();
    EXPECT_THAT(run.out, testing::StartsWith("threshold=4 sinks=1"));
    EXPECT_THAT(run.err, testing::StartsWith(">>>>>>>>|- ERROR in [mivo-logconf:logger_config:"));
    EXPECT_THAT(run.err, testing::HasSubstr("] - mivo-logconf configuration could not be parsed:\n"));
}

// A directory under a candidate's name cannot be opened as a file: it is passed
// over without a report, and a path export naming one is reported as unopenable.
TEST(ConfigurationLookup, DirectoryInPlaceOfAFileCannotBeOpened) {
    Lookup lookup(MIVO_PROBE_EXPORTS_EXE);
    fs::create_directory(lookup.dir() / "host-mivo-logconf.xml");
    fs::create_directory(lookup.dir() / "by-path.xml");
    lookup.file("mivo-logconf.xml", document("ERROR"));
    const ProbeRun run = lookup.run("MIVO_PROBE_LOGCONF_PATH=by-path.xml");
    EXPECT_THAT(run.out, testing::StartsWith("threshold=4 sinks=1 xmlCalls=1 pathCalls=1\n"));
    // The pattern must match the whole error output, so it also proves that the directory named
    // host-mivo-logconf.xml was skipped silently.
    EXPECT_THAT(run.err, testing::MatchesRegex(unopenablePathReport("by-path.xml")));
}

// The first file is well-formed but has no sink. That ends the search: the result is the default
// threshold 2, not the 4 of the valid second file, in contrast to a file that cannot be parsed.
TEST(ConfigurationLookup, SchemaErrorFallsBackToTheDefaultNotToTheNextFile) {
    Lookup lookup(MIVO_PROBE_PLAIN);
    lookup.file("host-mivo-logconf.xml", "<mivo-logconf/>");
    lookup.file("mivo-logconf.xml", document("ERROR"));
    const ProbeRun run = lookup.run();
    EXPECT_THAT(run.out, testing::StartsWith("threshold=2 sinks=1"));
    EXPECT_THAT(run.err, testing::HasSubstr("XML analysis error: The resulting configuration is unusable - "
                                            "Falling back to default configuration:\n"));
    EXPECT_THAT(run.err, testing::HasSubstr("No <sink> element found"));
}

// Each of the four sources carries its own level, so threshold 1 can come only from the text
// export's DEBUG. The probe asks for loggers three times, yet the text export is called once, and
// the path export is not called at all.
TEST(ConfigurationLookup, TextExportWinsAndIsCalledOncePerProcess) {
    Lookup lookup(MIVO_PROBE_EXPORTS_EXE);
    lookup.file("host-mivo-logconf.xml", document("WARN"));
    lookup.file("mivo-logconf.xml", document("ERROR"));
    lookup.file("by-path.xml", document("FATAL"));
    // Single quotes protect the document from the shell, since it contains blanks, angle brackets
    // and double quotes but no single quote.
    const ProbeRun run = lookup.run("MIVO_PROBE_LOGCONF='" + document("DEBUG") + "' MIVO_PROBE_LOGCONF_PATH=by-path.xml");
    EXPECT_THAT(run.out, testing::StartsWith("threshold=1 sinks=1 xmlCalls=1 pathCalls=0\n"));
    EXPECT_EQ("", run.err);
}

// With its variable unset the text export leaves the string empty, and the path export is asked
// next. A path that opens beats the WARN file and gives 5; one that does not is reported, and the
// lookup goes on to that file and gives 3.
TEST(ConfigurationLookup, PathExportComesNextAndAnUnopenablePathIsReported) {
    Lookup lookup(MIVO_PROBE_EXPORTS_EXE);
    lookup.file("host-mivo-logconf.xml", document("WARN"));
    lookup.file("by-path.xml", document("FATAL"));
    const ProbeRun byPath = lookup.run("MIVO_PROBE_LOGCONF_PATH=by-path.xml");
    EXPECT_THAT(byPath.out, testing::StartsWith("threshold=5 sinks=1 xmlCalls=1 pathCalls=1\n"));

    const ProbeRun missing = lookup.run("MIVO_PROBE_LOGCONF_PATH=/no/such/file.xml");
    EXPECT_THAT(missing.out, testing::StartsWith("threshold=3 sinks=1 xmlCalls=1 pathCalls=1\n"));
    EXPECT_THAT(missing.err, testing::MatchesRegex(unopenablePathReport("/no/such/file.xml")));
}

// On its first call the path export returns bytes that are not valid UTF-8, and the probe prints
// the exception and tries again. The second attempt calls both exports anew, hence the counts of
// 2, and reads the FATAL file.
TEST(ConfigurationLookup, FailedRegistryCreationIsTriedAgainByTheNextRequest) {
    Lookup lookup(MIVO_PROBE_EXPORTS_EXE);
    lookup.file("by-path.xml", document("FATAL"));
    const ProbeRun run = lookup.run("MIVO_PROBE_BAD_PATH_FIRST=1 MIVO_PROBE_LOGCONF_PATH=by-path.xml");
    EXPECT_THAT(run.out, testing::StartsWith("creation failed: "));
    EXPECT_THAT(run.out, testing::HasSubstr("\nthreshold=5 sinks=1 xmlCalls=2 pathCalls=2\n"));
}

// The probe logs one line and returns from main at once, so the line reaches the file only if the
// queue is emptied during process exit. The one sink counted is the asynchronous one, as the root
// does not refer to the file sink directly.
TEST(ConfigurationLookup, AsynchronousFileLoggingIsWrittenOutAtProcessExit) {
    Lookup lookup(MIVO_PROBE_PLAIN);
    lookup.file("mivo-logconf.xml",
                "<mivo-logconf>"
                "<sink name=\"file\" class=\"mivo.logging.RollingFileSink\">"
                "<file-path>${exe.home}/logs/app.log</file-path></sink>"
                "<sink name=\"async\" class=\"mivo.logging.AsyncSink\"><sink ref=\"file\"/></sink>"
                "<root level=\"INFO\"><sink ref=\"async\"/></root></mivo-logconf>");
    const ProbeRun run = lookup.run();
    EXPECT_EQ("threshold=2 sinks=1 xmlCalls=0 pathCalls=0\n", run.out);
    EXPECT_EQ("", run.err);
    // The shell command has finished by now, so the file is complete when it is read. It lies in
    // the probe's directory, which is what ${exe.home} stands for.
    EXPECT_THAT(readFile(lookup.dir() / "logs" / "app.log"),
                testing::MatchesRegex("[-0-9]+ [:.0-9]+ \\[tid=0x[0-9a-f]+\\] \\[FATAL\\] mivo.probe: probe line\n"));
}
