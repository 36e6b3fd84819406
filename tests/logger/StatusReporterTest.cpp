// The status reporter's line form, its destinations by level and its length cap.
#include "logger/StatusReporter.h"

#include "tests/support/CapturedOutput.h"

#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace impl = mivo::logging::impl;
using mivo::test::CapturedOutput;

// Each test redirects standard output or standard error into a CapturedOutput, calls one of the
// reporting functions and compares the text that finish returns. A report consists of a fixed
// prefix, the level, the last part of the source path, the line number and the message. Levels up
// to 0 go to standard output and higher ones to standard error. The exception variants append a
// description of the exception being handled, while writeStatusText sends its text without any
// prefix.
TEST(StatusReporter, WritesThePrefixedLineToStandardError) {
    CapturedOutput err(STDERR_FILENO);
    // The source path is cut at backslashes as well as at slashes, and the function name passed
    // last does not appear in the line.
    impl::reportStatus(impl::StatusLevel::ERROR,
                       "Default configuration could not be loaded - program terminate\n",
                       "C:\\work\\src\\logger_config", 363, "void f()");
    EXPECT_EQ(">>>>>>>>|- ERROR in [mivo-logconf:logger_config:363] - Default configuration could not "
              "be loaded - program terminate\n",
              err.finish());
}

TEST(StatusReporter, LevelsChooseTextAndStream) {
    struct Case {
        int level;
        bool toStdout;
        const char* expected;
    } cases[] = {
        {0, true, ">>>>>>>>|- INFO in [mivo-logconf:a.cpp:1] - t"},
        {-4, true, ">>>>>>>>|- ??? in [mivo-logconf:a.cpp:1] - t"},
        {1, false, ">>>>>>>>|- WARN in [mivo-logconf:a.cpp:1] - t"},
        {2, false, ">>>>>>>>|- ERROR in [mivo-logconf:a.cpp:1] - t"},
        {3, false, ">>>>>>>>|- ??? in [mivo-logconf:a.cpp:1] - t"},
    };
    for (const Case& c : cases) {
        // Both streams are captured, so that a report on the wrong one, or on both, is noticed.
        CapturedOutput out(STDOUT_FILENO);
        CapturedOutput err(STDERR_FILENO);
        impl::reportStatus(c.level, "t", "/src/dir/a.cpp", 1, "");
        // Both captures end before the checks, because googletest prints its failures to standard
        // output.
        const std::string errText = err.finish();
        const std::string outText = out.finish();
        EXPECT_EQ(c.toStdout ? c.expected : "", outText) << c.level;
        EXPECT_EQ(c.toStdout ? "" : c.expected, errText) << c.level;
    }
}

TEST(StatusReporter, LongTextIsCutSoTheReportFits4095Characters) {
    const std::string text(5000, 'x');
    CapturedOutput err(STDERR_FILENO);
    impl::reportStatus(impl::StatusLevel::WARN, text.c_str(), "f", 2, "");
    const std::string report = err.finish();
    const std::string prefix = ">>>>>>>>|- WARN in [mivo-logconf:f:2] - ";
    // The prefix takes 40 characters, so 4055 of the 5000 remain. The size is asserted first
    // because the checks below split the text at the prefix.
    ASSERT_EQ(4095u, report.size());
    EXPECT_EQ(prefix, report.substr(0, prefix.size()));
    EXPECT_EQ(std::string(4095 - prefix.size(), 'x'), report.substr(prefix.size()));

    CapturedOutput formatted(STDERR_FILENO);
    // The formatted message would be 5001 characters long and has to meet the same cap.
    impl::reportStatusFormatted(impl::StatusLevel::WARN, "f", 2, "", "%s%d", text.c_str(), 5);
    EXPECT_EQ(4095u, formatted.finish().size());
}

TEST(StatusReporter, CurrentExceptionReportsCarryTheDiagnosticText) {
    {
        CapturedOutput err(STDERR_FILENO);
        try {
            // This macro attaches the throwing file and line to the exception, which is why the
            // report can name this test file.
            BOOST_THROW_EXCEPTION(std::runtime_error("located failure"));
        } catch (...) {
            // The reporter takes no exception argument, so it must be called while the handler is
            // still active.
            impl::reportCurrentException("mivo_logging_get_logconf failure", "x/logger_config", 9, "");
        }
        const std::string report = err.finish();
        EXPECT_THAT(report, testing::StartsWith(
                                ">>>>>>>>|- ERROR in [mivo-logconf:logger_config:9] - "
                                "mivo_logging_get_logconf failure:\n"));
        EXPECT_THAT(report, testing::HasSubstr("located failure"));
        EXPECT_THAT(report, testing::HasSubstr("StatusReporterTest.cpp"));
        EXPECT_THAT(report, testing::EndsWith("\n"));
    }
    {
        CapturedOutput err(STDERR_FILENO);
        try {
            throw std::logic_error("plain failure");
        } catch (...) {
            // The message's own line feed is kept, so the colon that introduces the exception text
            // lands on a line of its own.
            impl::reportCurrentExceptionFormatted("f", 3, "", "[tid=%llu] Worker thread exception\n", 17ull);
        }
        const std::string report = err.finish();
        EXPECT_THAT(report, testing::StartsWith(">>>>>>>>|- ERROR in [mivo-logconf:f:3] - [tid=17] Worker "
                                                "thread exception\n:\n"));
        EXPECT_THAT(report, testing::HasSubstr("plain failure"));
    }
    {
        CapturedOutput err(STDERR_FILENO);
        try {
            // An int carries no text to report, so a fixed phrase takes its place.
            throw 5;
        } catch (...) {
            impl::reportCurrentException("odd", "f", 4, "");
        }
        EXPECT_EQ(">>>>>>>>|- ERROR in [mivo-logconf:f:4] - odd:\n unknown exception.\n", err.finish());
    }
}

TEST(StatusReporter, StatusTextGoesOutUnprefixed) {
    CapturedOutput err(STDERR_FILENO);
    impl::writeStatusText(impl::StatusLevel::ERROR, "a whole log line\n");
    EXPECT_EQ("a whole log line\n", err.finish());
}
