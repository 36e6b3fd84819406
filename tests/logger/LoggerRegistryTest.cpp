// The registry: one logger per name, the name rules, and the built-in default of
// a process without configuration.
#include "logger/Logger.h"

#include "logger/ConsoleSink.h"
#include "logger/LogRecord.h"
#include "logger/LoggerImpl.h"
#include "tests/support/CapturedOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>
#include <vector>

using mivo::logging::Level;
using mivo::logging::Logger;

TEST(LoggerRegistry, DefaultLoggerHasThresholdInfoAndOneConsoleSinkAtTrace) {
    const Logger logger = Logger::getLogger("mivo.test.registry.default");
    EXPECT_EQ(Level::INFO, logger.impl().threshold());
    ASSERT_EQ(1u, logger.impl().sinks().size());
    EXPECT_EQ(Level::TRACE, logger.impl().sinks()[0].level);
    // The entry holds a pointer to the sink interface, so the cast is what shows the concrete
    // class.
    EXPECT_NE(nullptr, dynamic_cast<mivo::logging::impl::ConsoleSink*>(logger.impl().sinks()[0].sink.get()));

    // Capturing has to start before the statements and finish() has to come after them. The
    // pattern must match the whole output up to "shown" and its line feed, so a "hidden" line
    // after it would fail the test.
    mivo::test::CapturedOutput out(STDOUT_FILENO);
    mivo::logging::LogRecord(logger, Level::INFO) << "shown";
    mivo::logging::LogRecord(logger, Level::DEBUG) << "hidden";
    EXPECT_THAT(out.finish(), testing::MatchesRegex(".* \\[INFO \\] mivo.test.registry.default: shown\n"));
}

TEST(LoggerRegistry, SameNameGivesTheSameLoggerAndCaseMatters) {
    const Logger a = Logger::getLogger("mivo.test.Same");
    const Logger b = Logger::getLogger("mivo.test.Same");
    const Logger c = Logger::getLogger("mivo.test.same");
    // Equal addresses prove that both handles share one implementation, which equal names alone
    // would not.
    EXPECT_EQ(&a.impl(), &b.impl());
    EXPECT_NE(&a.impl(), &c.impl());
    EXPECT_EQ("mivo.test.Same", a.impl().name());
}

TEST(LoggerRegistry, NamesAreCheckedAgainstTheWordPattern) {
    for (const char* name : {"mivo.io.vanteq", "io.x-y_z", "A1.b2", "io.calibration.CalibrationReaderSqliteImpl"})
        EXPECT_NO_THROW(Logger::getLogger(name)) << name;
    // Covers a leading digit, misplaced or doubled dots, a blank, a part that starts with a
    // hyphen, and bytes outside ASCII.
    for (const char* name : {"", "1abc", ".abc", "abc.", "a..b", "a b", "a.-b", "\xc3\xa4"}) {
        try {
            Logger::getLogger(name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string("Invalid logger name: \"") + name + "\"", e.what());
        }
    }
    // Null needs a case of its own: the loop above builds its expected text from the name, and a
    // std::string cannot be made from a null pointer. The message also has no quotes here.
    try {
        Logger::getLogger(nullptr);
        ADD_FAILURE() << "accepted null";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Invalid logger name: <NULL>", e.what());
    }
}

TEST(LoggerRegistry, FirstRequestsOnSeveralThreadsAtOnceShareOneLogger) {
    const int threads = 8;
    // Sized in advance and indexed by thread, so the threads write to separate elements without a
    // lock. The elements are read after the joins.
    std::vector<const void*> seen(threads, nullptr);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&seen, t] {
            // Each round uses a new name, which gives 50 chances for several threads to make the
            // first request together. Just the last round's address is kept for comparison.
            for (int round = 0; round < 50; ++round) {
                const Logger logger = Logger::getLogger(("mivo.test.registry.race" + std::to_string(round)).c_str());
                if (round == 49)
                    seen[t] = &logger.impl();
            }
        });
    for (std::thread& t : pool)
        t.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(&Logger::getLogger("mivo.test.registry.race49").impl(), seen[t]) << "thread " << t;
}
