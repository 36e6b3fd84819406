// The line text, the level test and the dispatch of records to sink entries.
#include "logger/LoggerImpl.h"

#include "tests/logger/RecordingSink.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using mivo::logging::Level;
using mivo::logging::Logger;
using mivo::logging::impl::SinkInfo;
using mivo::test::RecordingSink;
namespace pt = boost::posix_time;

namespace {

// A fixed time makes exact comparison possible. The fraction starts with zeros, so a formatter
// that drops padding would give .4211 and fail.
pt::ptime exampleTime() {
    return pt::time_from_string("2017-06-01 09:05:03.004211");
}

} // namespace

TEST(LogLine, FormatsTheExampleRecordExactly) {
    // The thread id is passed as 0x1A2C and expected in lower case.
    EXPECT_EQ("2017-06-01 09:05:03.004211 [tid=0x1a2c] [TRACE] mivo.io.vanteq.c_dll: Instance created.\n",
              mivo::logging::impl::formatLogLine(exampleTime(), 0x1A2C, Level::TRACE,
                                                 "mivo.io.vanteq.c_dll", "Instance created."));
}

TEST(LogLine, PadsLevelNamesToFiveAndWritesBareHexThreadIds) {
    // Thread ids run from 0 to the largest 32-bit value: 7 stays 0x7 without leading zeros, and
    // 0xFFFFFFFF must not turn negative. INFO and WARN get one blank inside the brackets, so the
    // logger names line up when the ids have equal length.
    struct Case {
        Level::type level;
        std::uint32_t tid;
        const char* expected;
    } cases[] = {
        {Level::TRACE, 7, "2017-06-01 09:05:03.004211 [tid=0x7] [TRACE] a.b: m\n"},
        {Level::DEBUG, 0, "2017-06-01 09:05:03.004211 [tid=0x0] [DEBUG] a.b: m\n"},
        {Level::INFO, 0xABCDEF01, "2017-06-01 09:05:03.004211 [tid=0xabcdef01] [INFO ] a.b: m\n"},
        {Level::WARN, 0x10, "2017-06-01 09:05:03.004211 [tid=0x10] [WARN ] a.b: m\n"},
        {Level::ERROR, 0xFFFFFFFF, "2017-06-01 09:05:03.004211 [tid=0xffffffff] [ERROR] a.b: m\n"},
        {Level::FATAL, 0x1A2C, "2017-06-01 09:05:03.004211 [tid=0x1a2c] [FATAL] a.b: m\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, mivo::logging::impl::formatLogLine(exampleTime(), c.tid, c.level, "a.b", "m"));
}

TEST(LogLine, EmptyMessageEndsWithColonBlankLineFeedAndInnerLineFeedsStay) {
    // The blank after the colon stays even without a message, so code that cuts a line after the
    // name and ": " works for this case too.
    EXPECT_EQ("2017-06-01 09:05:03.004211 [tid=0x1] [INFO ] x: \n",
              mivo::logging::impl::formatLogLine(exampleTime(), 1, Level::INFO, "x", ""));
    // The inner line feed is not escaped, so one record can take up two lines of output.
    EXPECT_EQ("2017-06-01 09:05:03.004211 [tid=0x1] [INFO ] x: a\nb\n",
              mivo::logging::impl::formatLogLine(exampleTime(), 1, Level::INFO, "x", "a\nb"));
}

TEST(LogLine, InvalidLevelRaisesInvalidLevelError) {
    // The formatter checks the level itself, here called without any logger in front of it.
    EXPECT_THROW(mivo::logging::impl::formatLogLine(exampleTime(), 1, static_cast<Level::type>(6), "x", ""),
                 std::runtime_error);
}

TEST(Logger, InvalidLevelsRaiseTheOrdinalText) {
    // There are no sinks, so the errors below come from the level check and not from writing.
    const Logger logger = mivo::logging::impl::wrapLogger(Logger::Impl("a", Level::INFO, {}));
    const std::pair<int, const char*> cases[] = {
        {6, "Invalid logging level (ordinal value: 6)"},
        {-1, "Invalid logging level (ordinal value: -1)"},
        {1000, "Invalid logging level (ordinal value: 1000)"},
    };
    for (const auto& c : cases) {
        try {
            // A plain comparison with INFO would call -1 disabled and 6 enabled. Both have to
            // raise instead, so the range is tested before the threshold.
            logger.isEnabled(static_cast<Level::type>(c.first));
            ADD_FAILURE() << "no error for " << c.first;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(c.second, e.what());
        }
        // The overload for character text raises too, even though this logger has nowhere to
        // write.
        EXPECT_THROW(logger.log(static_cast<Level::type>(c.first), "x"), std::runtime_error);
        EXPECT_THROW(Logger::Impl::toLevelName(static_cast<Level::type>(c.first)), std::runtime_error);
    }
}

TEST(Logger, IsEnabledFromTheThresholdUp) {
    // An enabled level does not require a sink: the answer depends on the threshold alone.
    const Logger logger = mivo::logging::impl::wrapLogger(Logger::Impl("a", Level::INFO, {}));
    EXPECT_FALSE(logger.isEnabled(Level::TRACE));
    EXPECT_FALSE(logger.isEnabled(Level::DEBUG));
    EXPECT_TRUE(logger.isEnabled(Level::INFO));
    EXPECT_TRUE(logger.isEnabled(Level::FATAL));
}

TEST(Logger, DispatchFollowsEntryOrderAndEntryLevels) {
    // A record passes two tests, first the logger's INFO and then the level of each entry. DEBUG
    // stops at the first, although the TRACE entry would accept it. INFO passes but is below the
    // second entry's WARN, and WARN reaches both.
    struct Case {
        Level::type record;
        std::vector<std::string> expected;
    } cases[] = {
        {Level::DEBUG, {}},
        {Level::INFO, {"first"}},
        {Level::WARN, {"first", "second"}},
        {Level::ERROR, {"first", "second"}},
    };
    for (const Case& c : cases) {
        // Both sinks add their names to this one list, which therefore shows the order of the
        // calls as well as who was called.
        std::vector<std::string> order;
        auto first = boost::make_shared<RecordingSink>("first", &order);
        auto second = boost::make_shared<RecordingSink>("second", &order);
        const Logger logger = mivo::logging::impl::wrapLogger(Logger::Impl(
            "a.b", Level::INFO, {SinkInfo{first, Level::TRACE}, SinkInfo{second, Level::WARN}}));
        logger.log(c.record, "text");
        EXPECT_EQ(c.expected, order) << "record level " << c.record;
        // For DEBUG the sink has no events and the loop does nothing; the empty order list above
        // already covers that case.
        for (const auto& event : first->events) {
            EXPECT_EQ(c.record, event.level);
            EXPECT_THAT(event.text, testing::EndsWith(" a.b: text\n"));
        }
    }
}

TEST(Logger, StringTextSkipsThresholdTestButNotTheLevelCheck) {
    auto sink = boost::make_shared<RecordingSink>();
    const Logger logger =
        mivo::logging::impl::wrapLogger(Logger::Impl("a", Level::FATAL, {SinkInfo{sink, Level::TRACE}}));
    // A std::string selects another overload than a literal does. It leaves the threshold test to
    // the caller, so DEBUG gets through a logger set to FATAL. Passing a literal here would change
    // what is tested.
    logger.log(Level::DEBUG, std::string("forced"));
    ASSERT_EQ(1u, sink->events.size());
    EXPECT_THROW(logger.log(static_cast<Level::type>(7), std::string("x")), std::runtime_error);
    const Logger silent = mivo::logging::impl::wrapLogger(Logger::Impl("a", Level::FATAL, {}));
    // The same invalid level raises nothing when there are no entries, so this overload notices a
    // bad level just when there is a sink to serve. Callers cannot rely on it to validate levels.
    EXPECT_NO_THROW(silent.log(static_cast<Level::type>(7), std::string("x")));
}

TEST(Logger, ThrowingSinkLeavesLogAndSkipsLaterEntries) {
    std::vector<std::string> order;
    auto failing = boost::make_shared<RecordingSink>("failing", &order);
    failing->setThrows(true);
    auto later = boost::make_shared<RecordingSink>("later", &order);
    const Logger logger = mivo::logging::impl::wrapLogger(Logger::Impl(
        "a", Level::TRACE, {SinkInfo{failing, Level::TRACE}, SinkInfo{later, Level::TRACE}}));
    // The logger does not catch sink errors. Whoever calls log() directly has to handle them,
    // unlike a LogRecord statement.
    EXPECT_THROW(logger.log(Level::INFO, "x"), std::runtime_error);
    // The failing sink notes its name before it throws, so its presence shows that it was called,
    // and the absence of "later" shows that dispatch stopped there.
    EXPECT_EQ(std::vector<std::string>{"failing"}, order);
}

TEST(Logger, RecordCarriesLocalTimeAndCallingThreadId) {
    auto sink = boost::make_shared<RecordingSink>();
    const Logger logger =
        mivo::logging::impl::wrapLogger(Logger::Impl("n", Level::TRACE, {SinkInfo{sink, Level::TRACE}}));
    logger.log(Level::WARN, "hello");
    ASSERT_EQ(1u, sink->events.size());
    // Time and thread id differ on each run, so the pattern checks their shape: six digits of
    // fraction and a lower-case hexadecimal id. Level, name and message are compared literally.
    EXPECT_THAT(sink->events[0].text,
                testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} "
                                      "\\[tid=0x[0-9a-f]+\\] \\[WARN \\] n: hello\n"));
}
