// Log statements: the level is tested once, disabled statements build nothing,
// insertions use the standard stream forms, and no failure escapes a statement.
#include "logger/LogRecord.h"

#include "logger/LoggerImpl.h"
#include "tests/logger/RecordingSink.h"

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using mivo::logging::Level;
using mivo::logging::Logger;
using mivo::logging::LogRecord;
using mivo::logging::impl::SinkInfo;
using mivo::test::RecordingSink;

namespace {

// Counts insertions through a pointer, because the inserter is a temporary and the test must read
// the count after the statement has ended.
struct CountingInserter {
    int* calls;
};

std::ostream& operator<<(std::ostream& out, const CountingInserter& inserter) {
    ++*inserter.calls;
    return out << "counted";
}

struct ThrowingInserter {};

// Throws before it writes anything, so the stream keeps just the text inserted earlier in the
// statement.
std::ostream& operator<<(std::ostream&, const ThrowingInserter&) {
    throw std::runtime_error("insertion failed");
}

struct Fixture {
    // The sink entry is at TRACE, the lowest level, so the logger threshold alone decides which
    // records arrive. A test that gets no event can put it down to the threshold.
    explicit Fixture(Level::type threshold = Level::INFO)
        : sink(boost::make_shared<RecordingSink>()),
          logger(mivo::logging::impl::wrapLogger(
              Logger::Impl("mivo.test", threshold, {SinkInfo{sink, Level::TRACE}}))) {}

    // Cuts off the time, thread id and level, which differ from run to run, by skipping past the
    // logger name. The marker must match the name given in the constructor, so change both
    // together. An index without an event throws from at().
    std::string message(std::size_t i) const {
        const std::string& text = sink->events.at(i).text;
        const std::string marker = "mivo.test: ";
        return text.substr(text.find(marker) + marker.size());
    }

    // Must stay declared before logger: members are initialised in declaration order, and the
    // initialiser of logger copies this pointer.
    boost::shared_ptr<RecordingSink> sink;
    Logger logger;
};

} // namespace

TEST(LogRecord, DisabledRecordCallsNoInserterAndLogsNothing) {
    Fixture f;
    int calls = 0;
    // The record is a temporary that ends at the semicolon, so whatever it would log has happened
    // before the checks below.
    LogRecord(f.logger, Level::DEBUG) << "value " << CountingInserter{&calls} << 42;
    EXPECT_EQ(0, calls);
    EXPECT_TRUE(f.sink->events.empty());
}

TEST(LogRecord, EnabledRecordJoinsInsertionsIntoOneLine) {
    Fixture f;
    int calls = 0;
    const unsigned short us = 7;
    // This is 2^64 - 1, the largest value of the type. A detour through a signed or narrower type
    // would change the printed digits.
    const std::uint64_t big = 18446744073709551615ull;
    LogRecord(f.logger, Level::WARN) << "n=" << -5 << ' ' << 3u << ' ' << us << ' ' << big << ' '
                                     << std::string("s") << ' ' << CountingInserter{&calls};
    EXPECT_EQ(1, calls);
    ASSERT_EQ(1u, f.sink->events.size());
    EXPECT_EQ(Level::WARN, f.sink->events[0].level);
    EXPECT_EQ("n=-5 3 7 18446744073709551615 s counted\n", f.message(0));
}

TEST(LogRecord, EnabledRecordWithoutInsertionsLogsEmptyMessage) {
    Fixture f;
    { LogRecord record(f.logger, Level::INFO); }
    // The record above has a scope of its own, so it is already destroyed when the sink is
    // inspected.
    ASSERT_EQ(1u, f.sink->events.size());
    EXPECT_EQ("\n", f.message(0));
}

TEST(LogRecord, PathsAppearInQuotedFormWithAmpersandEscapes) {
    Fixture f;
    LogRecord(f.logger, Level::INFO) << boost::filesystem::path("/data/a \"b\" & c/analysis.zor");
    ASSERT_EQ(1u, f.sink->events.size());
    // Boost quotes a path and puts an ampersand before each inner quote and each ampersand: "b"
    // turns into &"b&", and the single & into &&.
    EXPECT_EQ("\"/data/a &\"b&\" && c/analysis.zor\"\n", f.message(0));
}

TEST(LogRecord, InvalidLevelRaisesFromTheConstructor) {
    Fixture f;
    int calls = 0;
    // The cast makes a level outside the enumeration. The constructor has to finish before an
    // insertion can run, so its exception keeps the count at 0.
    EXPECT_THROW(LogRecord(f.logger, static_cast<Level::type>(6)) << CountingInserter{&calls},
                 std::runtime_error);
    EXPECT_EQ(0, calls);
}

TEST(LogRecord, ThrowingSinkIsReportedAtErrorAndTheStatementCompletes) {
    Fixture f;
    f.sink->setThrows(true);
    std::vector<std::string> order;
    auto second = boost::make_shared<RecordingSink>("second", &order);
    const Logger logger = mivo::logging::impl::wrapLogger(Logger::Impl(
        "mivo.test", Level::INFO, {SinkInfo{f.sink, Level::TRACE}, SinkInfo{second, Level::TRACE}}));
    // Two failures are swallowed here. Writing "lost" fails at the first sink and ends that
    // dispatch, then the ERROR report starts again at the same sink and fails too.
    EXPECT_NO_THROW(LogRecord(logger, Level::INFO) << "lost");
    // The failing first sink also fails the report, so the second sees nothing.
    EXPECT_TRUE(order.empty());

    // A sink that fails once: the report reaches every sink at ERROR.
    struct FailOnce : mivo::logging::impl::ISink {
        // The flag is set before the throw, so the second call succeeds. The event that failed is
        // not stored, which leaves the report as the first entry in events.
        void write(const mivo::logging::impl::LogEvent& event) override {
            if (!failed) {
                failed = true;
                throw std::runtime_error("sink failure");
            }
            events.push_back(event);
        }
        bool failed = false;
        std::vector<mivo::logging::impl::LogEvent> events;
    };
    auto once = boost::make_shared<FailOnce>();
    const Logger reporting = mivo::logging::impl::wrapLogger(
        Logger::Impl("mivo.test", Level::INFO, {SinkInfo{once, Level::TRACE}}));
    EXPECT_NO_THROW(LogRecord(reporting, Level::INFO) << "lost");
    ASSERT_EQ(1u, once->events.size());
    EXPECT_EQ(Level::ERROR, once->events[0].level);
    EXPECT_THAT(once->events[0].text, testing::HasSubstr("[ERROR] mivo.test: "));
    EXPECT_THAT(once->events[0].text, testing::HasSubstr("sink failure"));
    EXPECT_THAT(once->events[0].text, testing::Not(testing::HasSubstr("lost")));
}

TEST(LogRecord, FailureReportRespectsTheThreshold) {
    // A report is logged through the thresholded overload: FATAL lets no ERROR through.
    struct FailOnce : mivo::logging::impl::ISink {
        // Throws an int on the first call, so there is no what() text to report and the fixed
        // "Unknown exception" wording is needed.
        void write(const mivo::logging::impl::LogEvent& event) override {
            if (calls++ == 0)
                throw 42;
            events.push_back(event);
        }
        int calls = 0;
        std::vector<mivo::logging::impl::LogEvent> events;
    };
    auto sink = boost::make_shared<FailOnce>();
    const Logger fatal = mivo::logging::impl::wrapLogger(
        Logger::Impl("mivo.test", Level::FATAL, {SinkInfo{sink, Level::TRACE}}));
    EXPECT_NO_THROW(LogRecord(fatal, Level::FATAL) << "x");
    EXPECT_TRUE(sink->events.empty());

    auto second = boost::make_shared<FailOnce>();
    const Logger error = mivo::logging::impl::wrapLogger(
        Logger::Impl("mivo.test", Level::ERROR, {SinkInfo{second, Level::TRACE}}));
    // The FATAL record uses up the one failure. The report at ERROR just meets the ERROR threshold
    // and is stored by the second call.
    EXPECT_NO_THROW(LogRecord(error, Level::FATAL) << "x");
    ASSERT_EQ(1u, second->events.size());
    EXPECT_THAT(second->events[0].text,
                testing::EndsWith("mivo.test: Unknown exception during logger IO streaming\n"));
}

TEST(LogRecord, ThrowingInsertionLeavesTheStatementAfterEmittingTheTextSoFar) {
    Fixture f;
    // The exception skips "after" and unwinds the statement. Destroying the temporary record on
    // the way out still emits "before ".
    EXPECT_THROW(LogRecord(f.logger, Level::INFO) << "before " << ThrowingInserter{} << "after",
                 std::runtime_error);
    ASSERT_EQ(1u, f.sink->events.size());
    EXPECT_EQ("before \n", f.message(0));
}

TEST(LogFormatted, AppliesOneNumberToTheFormatWhenEnabled) {
    Fixture f;
    // 1234.5 is 1.2345e+03, exactly halfway between two results with three decimals. Rounding to
    // the even digit gives 1.234e+03, not 1.235e+03.
    mivo::logging::logFormatted(f.logger, Level::INFO, "value %.3e", 1234.5);
    mivo::logging::logFormatted(f.logger, Level::DEBUG, "hidden %f", 1.0);
    ASSERT_EQ(1u, f.sink->events.size());
    EXPECT_EQ("value 1.234e+03\n", f.message(0));
    // Two placeholders but one argument: Boost raises its format error when the text is built, so
    // the sink still holds the one event from above.
    EXPECT_THROW(mivo::logging::logFormatted(f.logger, Level::INFO, "%f %f", 1.0), boost::io::format_error);
    EXPECT_EQ(1u, f.sink->events.size());
}
