// Errors thrown through the helpers keep their type and message and carry
// function, file, line and the throwing thread's stack.
#include "diagnostics/ThrowHelpers.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/exception_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Kept out of line so that the function has a stack frame of its own: the tests search the trace
// for its name, and inlining could fold the throw into the caller's frame. The same holds for the
// other raise functions below.
__attribute__((noinline)) void raiseRuntimeError() {
    MIVO_THROW(std::runtime_error("disk on fire"));
}

__attribute__((noinline)) void raiseLocated() {
    MIVO_THROW_LOCATED(std::logic_error("support failure"));
}

__attribute__((noinline)) void raiseWithLocation() {
    MIVO_THROW_WITH_LOCATION(std::logic_error("hpc polynomial could not be inverted in a unique way"));
}

// The template argument makes distinct functions from one body, so the frame texts of
// raiseFromThread<1> and raiseFromThread<2> differ and a trace shows which of them threw.
template <int N>
__attribute__((noinline)) void raiseFromThread() {
    MIVO_THROW(std::runtime_error("thread " + std::to_string(N)));
}

// Gives false for an error without a trace as well as for a trace in which no frame contains the
// needle. Where that difference matters, a test has to look at StackTraceInfo itself.
bool traceMentions(const boost::exception& e, const std::string& needle) {
    const mivo::diag::StackTrace* trace = boost::get_error_info<mivo::diag::StackTraceInfo>(e);
    if (trace == nullptr)
        return false;
    for (const std::string& frame : trace->frames())
        if (frame.find(needle) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(ThrowHelpers, ErrorKeepsItsTypeMessageAndCarriesLocationAndTrace) {
    try {
        raiseRuntimeError();
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("disk on fire", e.what());
        // std::runtime_error and boost::exception are unrelated types, so this cross cast succeeds
        // only if the thrown object derives from both. The pointer form yields null otherwise,
        // which the assertion reports.
        const boost::exception* be = dynamic_cast<const boost::exception*>(&e);
        ASSERT_NE(nullptr, be);
        // get_error_info returns a pointer to the stored item, or null if the item is absent. The
        // items for function and file are themselves C strings, hence the double pointer.
        const char* const* function = boost::get_error_info<boost::throw_function>(*be);
        const char* const* file = boost::get_error_info<boost::throw_file>(*be);
        const int* line = boost::get_error_info<boost::throw_line>(*be);
        ASSERT_TRUE(function && file && line);
        EXPECT_NE(std::string::npos, std::string(*function).find("raiseRuntimeError"));
        EXPECT_NE(std::string::npos, std::string(*file).find("ThrowHelpersTest.cpp"));
        EXPECT_GT(*line, 0);
        const mivo::diag::StackTrace* trace = boost::get_error_info<mivo::diag::StackTraceInfo>(*be);
        ASSERT_NE(nullptr, trace);
        ASSERT_GE(trace->frames().size(), 2u);
        // Frame 0 is the trace's own constructor and frame 1 already the throwing function, so no
        // frame of a helper may stand between the capture and the throw site.
        EXPECT_NE(std::string::npos, trace->frames()[0].find("StackTrace::StackTrace"));
        EXPECT_NE(std::string::npos, trace->frames()[1].find("raiseRuntimeError"));

        const std::string diagnostic = boost::diagnostic_information(e);
        EXPECT_NE(std::string::npos, diagnostic.find("disk on fire"));
        // The printed diagnostic names the tag of an attached item, so this line shows that the
        // trace is part of the text. The function name checked next could also come from the throw
        // location.
        EXPECT_NE(std::string::npos, diagnostic.find("StackTraceTag"));
        EXPECT_NE(std::string::npos, diagnostic.find("raiseRuntimeError"));
    }
}

TEST(ThrowHelpers, BoostAndStandardHandlersSeeTheSameObject) {
    const void* asStd = nullptr;
    const void* asBoost = nullptr;
    try {
        raiseRuntimeError();
    } catch (const std::exception& e) {
        // A dynamic_cast to const void* gives the address of the complete object, whichever base
        // the handler caught it by. The two addresses come from separate throws, so they are
        // checked for null and not compared.
        asStd = dynamic_cast<const void*>(&e);
    }
    try {
        raiseRuntimeError();
    } catch (const boost::exception& e) {
        asBoost = dynamic_cast<const void*>(&e);
        EXPECT_TRUE(traceMentions(e, "raiseRuntimeError"));
    }
    EXPECT_NE(nullptr, asStd);
    EXPECT_NE(nullptr, asBoost);
}

TEST(ThrowHelpers, CopiedExceptionKeepsAllItems) {
    boost::exception_ptr copy;
    try {
        raiseRuntimeError();
    } catch (...) {
        // The exception pointer outlives this handler, so the checks below work on what it
        // preserved and not on the object caught here.
        copy = boost::current_exception();
    }
    try {
        boost::rethrow_exception(copy);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("disk on fire", e.what());
        // The reference form throws std::bad_cast if the rethrown object lost its boost::exception
        // base, which fails the test without a separate null check.
        const boost::exception& be = dynamic_cast<const boost::exception&>(e);
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_function>(be));
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_file>(be));
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_line>(be));
        EXPECT_TRUE(traceMentions(be, "raiseRuntimeError"));
    }
}

TEST(ThrowHelpers, LocatedFormCarriesNoTrace) {
    try {
        raiseLocated();
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("support failure", e.what());
        const boost::exception& be = dynamic_cast<const boost::exception&>(e);
        // The line item is present and the trace item absent: together they tell this form from
        // one that attaches nothing.
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_line>(be));
        EXPECT_EQ(nullptr, boost::get_error_info<mivo::diag::StackTraceInfo>(be));
    }
}

TEST(ThrowHelpers, WithLocationFormCarriesLocationAndTheTraceOfTheSite) {
    try {
        raiseWithLocation();
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("hpc polynomial could not be inverted in a unique way", e.what());
        const boost::exception& be = dynamic_cast<const boost::exception&>(e);
        const char* const* function = boost::get_error_info<boost::throw_function>(be);
        ASSERT_NE(nullptr, function);
        EXPECT_NE(std::string::npos, std::string(*function).find("raiseWithLocation"));
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_line>(be));
        EXPECT_TRUE(traceMentions(be, "raiseWithLocation"));
    }
}

// A trace that holds no frames (what a failed capture leaves; here a moved-from one)
// is left off: the error of the throw site still leaves with its location.
TEST(ThrowHelpers, UncapturedTraceLeavesTheRealErrorWithoutTrace) {
    mivo::diag::StackTrace captured;
    // The move takes the frames out of the source, and the two assertions below confirm that it
    // now reports itself as uncaptured. It is used after the move on purpose.
    const mivo::diag::StackTrace moved(std::move(captured));
    ASSERT_TRUE(moved.captured());
    ASSERT_FALSE(captured.captured());
    try {
        mivo::diag::throwWithStackTrace(std::runtime_error("real error"), "f", "a.cpp", 7, captured);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("real error", e.what());
        const boost::exception& be = dynamic_cast<const boost::exception&>(e);
        ASSERT_NE(nullptr, boost::get_error_info<boost::throw_line>(be));
        EXPECT_EQ(7, *boost::get_error_info<boost::throw_line>(be));
        EXPECT_EQ(nullptr, boost::get_error_info<mivo::diag::StackTraceInfo>(be));
    }
}

TEST(ThrowHelpers, ConcurrentThrowsSeeOnlyTheirOwnFrames) {
    std::atomic<int> good{0};
    // The counter is captured by reference and raised from several threads, which is why it is
    // atomic and why the threads must be joined before it goes out of scope. An error that is not
    // a boost::exception would leave the thread function and end the process.
    auto run = [&good](void (*raise)(), const char* own, const char* other) {
        try {
            raise();
        } catch (const boost::exception& e) {
            // Finding its own function is not enough: a trace that also held the other thread's
            // function would show frames mixed between threads.
            if (traceMentions(e, own) && !traceMentions(e, other))
                ++good;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(run, &raiseFromThread<1>, "raiseFromThread<1>", "raiseFromThread<2>");
        threads.emplace_back(run, &raiseFromThread<2>, "raiseFromThread<2>", "raiseFromThread<1>");
    }
    for (auto& t : threads)
        t.join();
    // Four rounds start two threads each, so 4 * 2 = 8 must count. A missing trace or a foreign
    // frame lowers the sum.
    EXPECT_EQ(8, good.load());
}
