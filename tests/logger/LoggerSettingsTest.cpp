// The configuration schema: each error for a minimal bad document, the fallback to
// the default, the nearest-ancestor rule and the creation of referenced sinks only.
#include "logger/LoggerSettings.h"

#include "logger/AsyncSink.h"
#include "logger/ConsoleSink.h"
#include "sysutils/HostExports.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace impl = mivo::logging::impl;
namespace pt = boost::property_tree;
using mivo::logging::Level;
using mivo::test::CapturedOutput;

namespace {

// Attributes end up under <xmlattr>, which is why the expected messages below mention paths such
// as <xmlattr>.name. Malformed XML throws from here, so a test of the parser itself has to use a
// stream instead.
pt::ptree document(const std::string& xml) {
    std::istringstream in(xml);
    pt::ptree result;
    pt::read_xml(in, result);
    return result;
}

// This sink and the root below belong together: nullRoot refers to 'n', and the schema wants the
// sink first. Cases append or swap these pieces to break one rule at a time.
const std::string nullSink = "<sink name='n' class='mivo.logging.NullSink'/>";
const std::string nullRoot = "<root level='INFO'><sink ref='n'/></root>";

std::string conf(const std::string& body) {
    return "<mivo-logconf>" + body + "</mivo-logconf>";
}

struct Settings {
    Settings() : settings(&consoleMutex, document(conf(nullSink + nullRoot))) {}
    // Declared before settings, which receives its address, so the mutex is constructed first and
    // destroyed last.
    boost::mutex consoleMutex;
    impl::LoggerSettings settings;
};

// True for the named class and for classes derived from it, so it tells sinks apart by type and
// not by configured name.
template <class Sink>
bool is(const impl::SinkInfo& info) {
    return dynamic_cast<Sink*>(info.sink.get()) != nullptr;
}

} // namespace

TEST(LoggerSettings, EverySchemaErrorOfAMinimalBadDocument) {
    const std::string sinkA = "<sink name='a' class='mivo.logging.NullSink'/>";
    // Pairs a document with the exact text of the error that ends its parsing. For a cycle the
    // message names the sink that is reached a second time: root refers to b, b to c, and c to n
    // and then a, which leads back to b, so the error says 'b' although a closes the loop.
    const std::pair<std::string, std::string> cases[] = {
        {"<other/>", "No such node (mivo-logconf)"},
        {conf(""), "No <sink> element found"},
        {conf(nullSink), "No <root> element found"},
        {conf("<sink name='a b' class='mivo.logging.NullSink'/>" + nullRoot), "Invalid sink name provided: 'a b'"},
        {conf("<sink name='' class='mivo.logging.NullSink'/>" + nullRoot), "Invalid sink name provided: ''"},
        {conf("<sink class='mivo.logging.NullSink'/>" + nullRoot), "No such node (<xmlattr>.name)"},
        {conf("<sink name='n'/>" + nullRoot), "No such node (<xmlattr>.class)"},
        {conf(nullSink + nullSink + nullRoot), "<sink> element with duplicate name 'n' found"},
        {conf(nullSink + "<sink name='c' class='mivo.logging.FileSink'/>" + nullRoot),
         "<sink> element with unknown class attribute 'mivo.logging.FileSink'"},
        {conf(nullSink + nullRoot + sinkA), "<root> element before <sink> element"},
        {conf(nullRoot + nullSink), "No <sink> element before <root> element"},
        {conf(nullSink + nullRoot + nullRoot), "Duplicate <root> element found"},
        {conf(nullSink + "<root><sink ref='n'/></root>"), "No such node (<xmlattr>.level)"},
        {conf(nullSink + "<root level='INFO'/>"), "No <sink> reference within <root> element"},
        {conf(nullSink + "<root level='INFO'><sink ref='zz'/></root>"), "Unknown <sink> reference 'zz'"},
        {conf(nullSink + "<logger name='a'/>" + nullRoot), "No <root> element before <logger> element"},
        {conf(nullSink + nullRoot + "<logger name='a'/><logger name='a'/>"), "<logger> element with duplicate name 'a' found"},
        {conf(nullSink + nullRoot + "<logger name='a'><sink ref='q'/></logger>"), "Unknown <sink> reference 'q'"},
        {conf(nullSink + nullRoot + "<logger level='INFO'/>"), "No such node (<xmlattr>.name)"},
        {conf("<sink name='async' class='mivo.logging.AsyncSink'><sink ref='async'/></sink>"
              "<root level='INFO'><sink ref='async'/></root>"),
         "Invalid self-reference within <sink> reference of sink 'async'"},
        {conf("<sink name='async' class='mivo.logging.AsyncSink'/><root level='INFO'><sink ref='async'/></root>"),
         "No <sink> reference within sink 'async' element"},
        {conf("<sink name='async' class='mivo.logging.AsyncSink'><sink ref='gone'/></sink>"
              "<root level='INFO'><sink ref='async'/></root>"),
         "Unknown <sink> reference 'gone'"},
        {conf("<sink name='a' class='mivo.logging.AsyncSink'><sink ref='b'/></sink>"
              "<sink name='b' class='mivo.logging.AsyncSink'><sink ref='a'/></sink>"
              "<root level='INFO'><sink ref='a'/></root>"),
         "Cyclic <sink> reference to sink 'a'"},
        {conf("<sink name='a' class='mivo.logging.AsyncSink'><sink ref='b'/></sink>"
              "<sink name='b' class='mivo.logging.AsyncSink'><sink ref='c'/></sink>"
              "<sink name='c' class='mivo.logging.AsyncSink'><sink ref='n'/><sink ref='a'/></sink>" + nullSink +
              "<root level='INFO'><sink ref='b'/></root>"),
         "Cyclic <sink> reference to sink 'b'"},
        {conf("<sink name='c' class='mivo.logging.ConsoleSink'><layout class='x'/></sink>"
              "<root level='INFO'><sink ref='c'/></root>"),
         "<layout> element with unknown class attribute: 'x'"},
        {conf("<sink name='f' class='mivo.logging.RollingFileSink'/><root level='INFO'><sink ref='f'/></root>"),
         "No such node (file-path)"},
    };
    // One object serves all cases. It has already loaded a sink 'n' and a root, so the expected
    // texts hold only if each parse starts afresh; leftovers would turn the first use of 'n' into
    // a duplicate.
    Settings s;
    for (const auto& c : cases) {
        try {
            // Parses directly instead of through the constructor, which would report the error and
            // fall back to the default rather than let the exception out.
            impl::LoggerSettings::Impl::parse_configuration(s.settings, document(c.first));
            ADD_FAILURE() << "accepted " << c.first;
        } catch (const std::exception& e) {
            EXPECT_EQ(c.second, e.what()) << c.first;
        }
    }
}

TEST(LoggerSettings, UnknownLevelTextIsTheConversionError) {
    // Level names are matched exactly: lower case, a leading blank and mixed case each fail. The
    // three documents put the bad text on a root, a sink and a logger in turn.
    for (const std::string& bad : {conf(nullSink + "<root level='info'><sink ref='n'/></root>"),
                                   conf("<sink name='n' level=' INFO' class='mivo.logging.NullSink'/>" + nullRoot),
                                   conf(nullSink + nullRoot + "<logger name='a' level='Warn'/>")}) {
        Settings s;
        try {
            impl::LoggerSettings::Impl::parse_configuration(s.settings, document(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const pt::ptree_bad_data& e) {
            // Between these two parts Boost prints the name of the target type, which depends on
            // the compiler, so the middle is left unchecked.
            EXPECT_THAT(e.what(), testing::StartsWith("conversion of data to type \""));
            EXPECT_THAT(e.what(), testing::EndsWith("\" failed"));
        }
    }
}

TEST(LoggerSettings, UnusableDocumentIsReportedAndReplacedByTheDefault) {
    boost::mutex consoleMutex;
    // The constructor writes its report while it runs, so standard error has to be redirected
    // before settings is created.
    CapturedOutput err(STDERR_FILENO);
    impl::LoggerSettings settings(&consoleMutex, document("<mivo-logconf><root level='INFO'/></mivo-logconf>"));
    const std::string report = err.finish();
    // The number in brackets may change with the source, so the pattern accepts any digits. The
    // (.|\n)* parts allow further text around the cause, on several lines.
    EXPECT_THAT(report, testing::MatchesRegex(
                            ">>>>>>>>\\|- ERROR in \\[mivo-logconf:logger_config:[0-9]+\\] - XML analysis error: "
                            "The resulting configuration is unusable - Falling back to default configuration:\n"
                            "(.|\n)*No <sink> element before <root> element(.|\n)*"));
    // These values come from the default and not from the rejected document, which had no sink at
    // all.
    EXPECT_EQ(Level::INFO, settings.rootLevel());
    ASSERT_EQ(1u, settings.rootSinks().size());
    EXPECT_TRUE(is<impl::ConsoleSink>(settings.rootSinks()[0]));
    EXPECT_EQ(Level::TRACE, settings.rootSinks()[0].level);
    EXPECT_TRUE(settings.loggers().empty());
    // With no configured loggers, a name finds no ancestor and takes the root's threshold.
    const mivo::logging::Logger::Impl logger = settings.createLoggerImpl("any.name");
    EXPECT_EQ(Level::INFO, logger.threshold());
}

TEST(LoggerSettings, MalformedXmlIsReportedAndYieldsNothing) {
    std::istringstream in("<mivo-logconf><sink>");
    CapturedOutput err(STDERR_FILENO);
    EXPECT_FALSE(impl::LoggerSettings::Impl::try_safe_load_xml(in));
    EXPECT_THAT(err.finish(), testing::StartsWith(">>>>>>>>|- ERROR in [mivo-logconf:logger_config:"));
    // The first stream has been read and its capture finished, so the second check on the message
    // needs a fresh pair.
    std::istringstream again("<mivo-logconf><sink>");
    CapturedOutput err2(STDERR_FILENO);
    impl::LoggerSettings::Impl::try_safe_load_xml(again);
    EXPECT_THAT(err2.finish(), testing::HasSubstr("] - mivo-logconf configuration could not be parsed:\n"));
}

TEST(LoggerSettings, ExecutableHandleRefusedByThePlatformIsReportedAndTheLookupGoesOn) {
    struct Case {
        // Supplies the executable handle. A source that runs and returns null stands for a refusal
        // by the platform and leads to two messages, the failed handle first and its consequence
        // second.
        mivo::sys::HostExports::HandleSource source;
        const char* expected;
    } cases[] = {
        {[]() -> void* { return nullptr; },
         ">>>>>>>>\\|- ERROR in \\[mivo-logconf:logger_config:[0-9]+\\] - Could not acquire handle to executable\n"
         ">>>>>>>>\\|- ERROR in \\[mivo-logconf:logger_config:[0-9]+\\] - self_loader could not be initialized. "
         "Any attempts to load the initializer functions \"mivo_logging_get_logconf\" or "
         "\"mivo_logging_get_logconf_path\" will fail\n"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        const mivo::sys::HostExports host(c.source);
        // Begins after the host object exists, so the expected text covers the output of
        // find_configuration alone.
        CapturedOutput err(STDERR_FILENO);
        const boost::property_tree::ptree found = impl::LoggerSettings::Impl::find_configuration(host);
        EXPECT_THAT(err.finish(), testing::MatchesRegex(c.expected));
        // No export and no file beside this program: the built-in default.
        std::istringstream in(impl::LoggerSettings::Impl::defaultDocument());
        // Compares whole trees, including the order of children, so the default has to pass
        // through the same loader for both sides to be built alike.
        EXPECT_EQ(*impl::LoggerSettings::Impl::try_safe_load_xml(in), found);
    }
}

TEST(LoggerSettings, NearestConfiguredAncestorGivesLevelAndSinks) {
    boost::mutex consoleMutex;
    // Sinks X and Y have different classes so that the test can tell from the type which element
    // supplied them. Logger a.b is deliberately left without level and sinks.
    impl::LoggerSettings settings(
        &consoleMutex,
        document(conf("<sink name='X' class='mivo.logging.StdErrSink'/><sink name='Y' class='mivo.logging.StdOutSink'/>"
                      "<sink name='quiet' class='mivo.logging.NullSink'/>"
                      "<root level='INFO'><sink ref='Y'/></root>"
                      "<logger name='a' level='DEBUG'><sink ref='X'/></logger><logger name='a.b'/>"
                      "<logger name='q'><sink ref='quiet'/></logger>")));
    // For a.b.c the nearest configured ancestor is a.b. It sets nothing, so INFO and Y come from
    // the root, and the DEBUG and X of a are not inherited through it. The name ab does not belong
    // to a, because ancestors end at a dot. Logger q refers to a null sink alone, which leaves no
    // entries and a threshold of FATAL.
    struct Case {
        const char* name;
        Level::type threshold;
        const char* sink; // "X", "Y" or none
    } cases[] = {
        {"a.b.c", Level::INFO, "Y"}, {"a.x", Level::DEBUG, "X"}, {"ab", Level::INFO, "Y"},
        {"a", Level::DEBUG, "X"},    {"a.b", Level::INFO, "Y"},  {"mivo.io", Level::INFO, "Y"},
        {"q", Level::FATAL, nullptr}, {"q.sub", Level::FATAL, nullptr},
    };
    for (const Case& c : cases) {
        const mivo::logging::Logger::Impl logger = settings.createLoggerImpl(c.name);
        EXPECT_EQ(c.name, logger.name());
        EXPECT_EQ(c.threshold, logger.threshold()) << c.name;
        if (c.sink == nullptr) {
            EXPECT_TRUE(logger.sinks().empty()) << c.name;
            // Skips the checks below, which read the first entry and would have none to read here.
            continue;
        }
        ASSERT_EQ(1u, logger.sinks().size()) << c.name;
        if (std::string(c.sink) == "X")
            EXPECT_TRUE(is<impl::StdErrSink>(logger.sinks()[0])) << c.name;
        else
            EXPECT_TRUE(is<impl::StdOutSink>(logger.sinks()[0])) << c.name;
    }
}

TEST(LoggerSettings, ThresholdRisesToTheLowestSinkLevelAndSinksAreShared) {
    boost::mutex consoleMutex;
    impl::LoggerSettings settings(
        &consoleMutex,
        document(conf("<sink name='file-1' level='WARN' class='mivo.logging.StdOutSink'/>"
                      "<sink name='a:b.c' class='mivo.logging.StdErrSink'/><sink name='x_y' class='mivo.logging.NullSink'/>"
                      "<root level='TRACE'><sink ref='file-1'/></root>"
                      "<logger name='both'><sink ref='file-1'/><sink ref='a:b.c'/><sink ref='x_y'/></logger>")));
    // The root allows TRACE, but its one sink starts at WARN. Nothing lower could be written, so
    // the threshold rises to WARN and such records are refused early.
    const auto plain = settings.createLoggerImpl("plain");
    EXPECT_EQ(Level::WARN, plain.threshold());
    ASSERT_EQ(1u, plain.sinks().size());
    EXPECT_EQ(Level::WARN, plain.sinks()[0].level);

    const auto both = settings.createLoggerImpl("both");
    EXPECT_EQ(Level::TRACE, both.threshold()); // no level: the root's, and a:b.c passes TRACE
    // Three references give two entries, because the null sink x_y is left out.
    ASSERT_EQ(2u, both.sinks().size());
    // The same pointer in both loggers: file-1 is created once and shared, not built again for
    // each reference.
    EXPECT_EQ(plain.sinks()[0].sink, both.sinks()[0].sink);
    // A sink without a level attribute gets TRACE, so it passes whatever the logger lets through.
    EXPECT_EQ(Level::TRACE, both.sinks()[1].level);
}

TEST(LoggerSettings, UnreferencedRollingFileSinkCreatesNoFile) {
    mivo::test::TempDir dir;
    // The logs directory does not exist yet, so finding it later would reveal that a sink had been
    // created.
    const std::string file = (dir / "logs" / "app.log").string();
    boost::mutex consoleMutex;
    impl::LoggerSettings settings(
        &consoleMutex, document(conf("<sink name='f' class='mivo.logging.RollingFileSink'><file-path>" + file +
                                     "</file-path></sink>" + nullSink + nullRoot)));
    // Checked while settings is still alive, so an absent directory cannot be the result of a
    // cleanup.
    EXPECT_FALSE(boost::filesystem::exists(dir / "logs"));

    impl::LoggerSettings used(
        &consoleMutex, document(conf("<sink name='f' class='mivo.logging.RollingFileSink'><file-path>" + file +
                                     "</file-path></sink><root level='INFO'><sink ref='f'/></root>")));
    // No record has been logged. Creating the referenced sink is enough to make both the directory
    // and the file.
    EXPECT_TRUE(boost::filesystem::exists(file));
}

// Callers on several threads and the asynchronous sink's worker write into one rolling
// file at once, across rolls: every line lands whole in the file or one of its backups.
TEST(LoggerSettings, SeveralThreadsLogThroughAnAsynchronousAndADirectFileSinkAtOnce) {
    // Declared outside the inner block, so the directory is still there when the files are read
    // after the settings are gone.
    mivo::test::TempDir dir;
    const boost::filesystem::path file = dir / "app.log";
    const int threads = 4, perThread = 250;
    {
        // The mutex must outlive settings, which holds its address. Leaving this block destroys
        // busy and settings before the files are counted, so the total below depends on the
        // asynchronous sink having written out its queue by then.
        boost::mutex consoleMutex;
        // The root refers to f directly and again through a, so each record is written twice. With
        // lines of about 65 bytes, 2000 lines make some 130,000 bytes, or roughly 13 files of 10K.
        // That is far below 60 backups, so no line is lost to the deletion of old files.
        impl::LoggerSettings settings(
            &consoleMutex,
            document(conf("<sink name='f' class='mivo.logging.RollingFileSink'><file-path>" + file.string() +
                          "</file-path><max-file-size>10K</max-file-size><max-backups>60</max-backups></sink>"
                          "<sink name='a' class='mivo.logging.AsyncSink'><sink ref='f'/></sink>"
                          "<root level='INFO'><sink ref='a'/><sink ref='f'/></root>")));
        const auto busy = settings.createLoggerImpl("busy");
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&busy, t] {
                for (int i = 0; i < perThread; ++i)
                    busy.log(Level::INFO, ("line " + std::to_string(t) + " " + std::to_string(i)).c_str());
            });
        // The threads hold busy by reference, so they must all end before it goes out of scope.
        for (std::thread& t : pool)
            t.join();
    }
    std::size_t lines = 0, files = 0;
    for (const auto& entry : boost::filesystem::directory_iterator(dir.path())) {
        ++files;
        std::istringstream in(mivo::test::readFile(entry.path()));
        // A line torn or mixed by two writers would not match this pattern as a whole, nor would
        // one split between two files.
        for (std::string line; std::getline(in, line); ++lines)
            EXPECT_THAT(line, testing::MatchesRegex(".* busy: line [0-9]+ [0-9]+")) << entry.path();
    }
    // 2 paths times 4 threads times 250 records gives 2000 lines. Fewer would mean lost records,
    // more would mean repeated ones.
    EXPECT_EQ(static_cast<std::size_t>(2 * threads * perThread), lines);
    // At least three files means the current one and two backups, so the writers did run across
    // several rolls.
    EXPECT_GT(files, 2u);
}
