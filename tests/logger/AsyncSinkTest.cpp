// The asynchronous sink: order and completeness of delivery, target levels, and
// the reports of a failing target and of events nobody takes any more.
#include "logger/AsyncSink.h"

#include "tests/logger/RecordingSink.h"

#include <boost/make_shared.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace impl = mivo::logging::impl;
namespace pt = boost::property_tree;
using mivo::logging::Level;
using mivo::test::CapturedOutput;
using mivo::test::RecordingSink;

namespace {

// Parses the text and returns a copy of its root, so the result outlives the local document. A
// root with another name makes get_child throw.
pt::ptree element(const std::string& xml) {
    std::istringstream in(xml);
    pt::ptree document;
    pt::read_xml(in, document);
    return document.get_child("sink");
}

// Hands out the sinks of a fixed table by name.
class TableContext : public impl::SinkContext {
public:
    // The tests keep the element in a variable declared before the context, so it lives longer
    // than the context and the sink built from it.
    TableContext(const pt::ptree& element, std::map<std::string, impl::SinkInfo> table)
        : impl::SinkContext(element), table_(std::move(table)) {}

    // A name missing from the table makes at() throw std::out_of_range, so a test has to list each
    // reference that the sink will look up.
    impl::SinkInfo get_sink_info(const std::string& name) const override { return table_.at(name); }

private:
    std::map<std::string, impl::SinkInfo> table_;
};

// The event takes its text first and its level second, the reverse of this helper's arguments.
impl::LogEvent event(Level::type level, const std::string& text) {
    return impl::LogEvent{text, level};
}

} // namespace

// The target is inspected after the inner block, once the sink's destructor has run. Without a
// drain in the destructor, some of the 1000 events could still be queued and the count would fall
// short.
TEST(AsyncSink, DeliversEveryQueuedEventInOrderBeforeTheDestructorReturns) {
    auto target = boost::make_shared<RecordingSink>();
    const pt::ptree sinkElement = element("<sink name='async'><sink ref='t'/></sink>");
    // Standard error is captured before the sink exists, so a report from any point of its life
    // would appear in the comparison below.
    CapturedOutput err(STDERR_FILENO);
    {
        const TableContext context(sinkElement, {{"t", impl::SinkInfo{target, Level::TRACE}}});
        impl::AsyncSink sink(context);
        for (int i = 0; i < 1000; ++i)
            sink.write(event(Level::INFO, "event " + std::to_string(i) + "\n"));
    }
    EXPECT_EQ("", err.finish());
    // An assertion that ends the test, because the loop below indexes the events up to 999.
    ASSERT_EQ(1000u, target->events.size());
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ("event " + std::to_string(i) + "\n", target->events[i].text);
}

// Writers on several threads share one queue: nothing is lost and each writer's
// events keep their order among the others'.
TEST(AsyncSink, WritersOnSeveralThreadsLoseNothingAndKeepTheirOwnOrder) {
    auto target = boost::make_shared<RecordingSink>();
    const pt::ptree sinkElement = element("<sink name='async'><sink ref='t'/></sink>");
    const int writers = 4, perWriter = 500;
    CapturedOutput err(STDERR_FILENO);
    {
        const TableContext context(sinkElement, {{"t", impl::SinkInfo{target, Level::TRACE}}});
        impl::AsyncSink sink(context);
        std::vector<std::thread> pool;
        for (int w = 0; w < writers; ++w)
            pool.emplace_back([&sink, w] {
                for (int i = 0; i < perWriter; ++i)
                    sink.write(event(Level::INFO, std::to_string(w) + " " + std::to_string(i)));
            });
        // The writers hold a reference to the sink, so they must be joined before the block ends
        // and destroys it.
        for (std::thread& t : pool)
            t.join();
    }
    EXPECT_EQ("", err.finish());
    ASSERT_EQ(static_cast<std::size_t>(writers * perWriter), target->events.size());
    // Holds the number expected next from each writer. The texts "0 0", "1 0", "0 1" move it from
    // {0, 0} over {1, 0} and {1, 1} to {2, 1} for the first two writers; a gap, a repeat or a swap
    // breaks the comparison.
    std::vector<int> next(writers, 0);
    for (const impl::LogEvent& e : target->events) {
        std::istringstream in(e.text);
        int w = -1, i = -1;
        in >> w >> i;
        // Guards the index into next, so it ends the test where the comparison after it would
        // merely record a failure.
        ASSERT_TRUE(w >= 0 && w < writers) << e.text;
        EXPECT_EQ(next[w]++, i) << e.text;
    }
}

// Each target has its own threshold: of the five levels sent, WARN, ERROR and FATAL reach the
// first target and all five reach the last. The null entry between them must neither stop
// construction nor keep events from the target after it.
TEST(AsyncSink, TargetLevelFiltersAndNullReferencesGiveNoTarget) {
    auto warn = boost::make_shared<RecordingSink>();
    auto all = boost::make_shared<RecordingSink>();
    const pt::ptree sinkElement = element("<sink name='async'><sink ref='w'/><sink ref='null'/><sink ref='a'/></sink>");
    {
        const TableContext context(sinkElement, {{"w", impl::SinkInfo{warn, Level::WARN}},
                                                 {"null", impl::SinkInfo{nullptr, Level::TRACE}},
                                                 {"a", impl::SinkInfo{all, Level::TRACE}}});
        impl::AsyncSink sink(context);
        for (Level::type level : {Level::TRACE, Level::INFO, Level::WARN, Level::ERROR, Level::FATAL})
            sink.write(event(level, "x\n"));
    }
    ASSERT_EQ(3u, warn->events.size());
    EXPECT_EQ(Level::WARN, warn->events[0].level);
    EXPECT_EQ(Level::FATAL, warn->events[2].level);
    EXPECT_EQ(5u, all->events.size());
}

// The first of the five events makes the target throw and ends the worker, which leaves the 4
// events that the report counts. Writing to the sink afterwards must not throw or block the
// caller.
TEST(AsyncSink, ThrowingTargetEndsTheWorkerAndTheRestIsCountedAtStop) {
    auto target = boost::make_shared<RecordingSink>();
    target->setThrows(true);
    const pt::ptree sinkElement = element("<sink name='async'><sink ref='t'/></sink>");
    const TableContext context(sinkElement, {{"t", impl::SinkInfo{target, Level::TRACE}}});
    CapturedOutput err(STDERR_FILENO);
    {
        impl::AsyncSink sink(context);
        for (int i = 0; i < 5; ++i)
            sink.write(event(Level::INFO, "x\n"));
        // The second call, and the destructor after it, find a sink that is already stopped and
        // have to cope with that.
        sink.stop();
        sink.stop();
    }
    // Read after the block, so reports made by the destructor are included.
    const std::string reports = err.finish();
    // The pattern has to match the whole text. The alternative with \n lets the exception's
    // details span several lines, and the count of remaining events must come last.
    EXPECT_THAT(reports, testing::MatchesRegex(
                             ">>>>>>>>\\|- ERROR in \\[mivo-logconf:async_sink:[0-9]+\\] - \\[tid=[0-9]+\\] Worker "
                             "thread exception\n:\n(.|\n)*sink failure(.|\n)*"
                             ">>>>>>>>\\|- ERROR in \\[mivo-logconf:async_sink:[0-9]+\\] - There are 4 remaining events\n"));
    EXPECT_THAT(reports, testing::Not(testing::HasSubstr("Irregular")));
}

// Both late events are covered by one report with the count 2, since the pattern must match
// everything captured. The event written before stop still has to reach the target, which shows
// that stop drains the queue first.
TEST(AsyncSink, EventsAfterStopAreCountedAndReported) {
    auto target = boost::make_shared<RecordingSink>();
    const pt::ptree sinkElement = element("<sink name='async'><sink ref='t'/></sink>");
    const TableContext context(sinkElement, {{"t", impl::SinkInfo{target, Level::TRACE}}});
    CapturedOutput err(STDERR_FILENO);
    {
        impl::AsyncSink sink(context);
        sink.write(event(Level::INFO, "delivered\n"));
        sink.stop();
        sink.write(event(Level::INFO, "late\n"));
        sink.write(event(Level::INFO, "later\n"));
    }
    EXPECT_THAT(err.finish(), testing::MatchesRegex(">>>>>>>>\\|- ERROR in \\[mivo-logconf:async_sink:[0-9]+\\] - "
                                                    "There are 2 remaining events\n"));
    ASSERT_EQ(1u, target->events.size());
    EXPECT_EQ("delivered\n", target->events[0].text);
}

// Each bad element must make the constructor throw with exactly the given text.
TEST(AsyncSink, ConfigurationErrorsOfTheElement) {
    auto target = boost::make_shared<RecordingSink>();
    // The self-reference case names 'async', which the table does not hold. Its expected text
    // therefore requires the check to come before the lookup, whose at() would throw a different
    // message.
    const std::pair<std::string, std::string> cases[] = {
        {"<sink name='async'><sink ref='async'/></sink>",
         "Invalid self-reference within <sink> reference of sink 'async'"},
        {"<sink name='async'/>", "No <sink> reference within sink 'async' element"},
        {"<sink><sink ref='t'/></sink>", "No such node (<xmlattr>.name)"},
        {"<sink name='async'><sink/></sink>", "No such node (<xmlattr>.ref)"},
    };
    for (const auto& c : cases) {
        const pt::ptree sinkElement = element(c.first);
        const TableContext context(sinkElement, {{"t", impl::SinkInfo{target, Level::TRACE}}});
        try {
            impl::AsyncSink sink(context);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.first;
        } catch (const std::exception& e) {
            EXPECT_EQ(c.second, e.what());
        }
    }
}
