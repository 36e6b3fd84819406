// The registry: one logger per name, the name rules, and the built-in default of
// a process without configuration.
#include "logger/Logger.h"

#include "logger/ConsoleSink.h"
#include "logger/LogRecord.h"
#include "logger/LoggerImpl.h"
#include "tests/support/CapturedOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using mivo::logging::Level;
using mivo::logging::Logger;

TEST(LoggerRegistry, DefaultLoggerHasThresholdInfoAndOneConsoleSinkAtTrace) {
    const Logger logger = Logger::getLogger("mivo.test.registry.default");
    EXPECT_EQ(Level::INFO, logger.impl().threshold());
    ASSERT_EQ(1u, logger.impl().sinks().size());
    EXPECT_EQ(Level::TRACE, logger.impl().sinks()[0].level);
    EXPECT_NE(nullptr, dynamic_cast<mivo::logging::impl::ConsoleSink*>(logger.impl().sinks()[0].sink.get()));

    mivo::test::CapturedOutput out(STDOUT_FILENO);
    mivo::logging::LogRecord(logger, Level::INFO) << "shown";
    mivo::logging::LogRecord(logger, Level::DEBUG) << "hidden";
    EXPECT_THAT(out.finish(), testing::MatchesRegex(".* \\[INFO \\] mivo.test.registry.default: shown\n"));
}

TEST(LoggerRegistry, SameNameGivesTheSameLoggerAndCaseMatters) {
    const Logger a = Logger::getLogger("mivo.test.Same");
    const Logger b = Logger::getLogger("mivo.test.Same");
    const Logger c = Logger::getLogger("mivo.test.same");
    EXPECT_EQ(&a.impl(), &b.impl());
    EXPECT_NE(&a.impl(), &c.impl());
    EXPECT_EQ("mivo.test.Same", a.impl().name());
}

TEST(LoggerRegistry, NamesAreCheckedAgainstTheWordPattern) {
    for (const char* name : {"mivo.io.vanteq", "io.x-y_z", "A1.b2", "io.calibration.CalibrationReaderSqliteImpl"})
        EXPECT_NO_THROW(Logger::getLogger(name)) << name;
    for (const char* name : {"", "1abc", ".abc", "abc.", "a..b", "a b", "a.-b", "\xc3\xa4"}) {
        try {
            Logger::getLogger(name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string("Invalid logger name: \"") + name + "\"", e.what());
        }
    }
    try {
        Logger::getLogger(nullptr);
        ADD_FAILURE() << "accepted null";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Invalid logger name: <NULL>", e.what());
    }
}
