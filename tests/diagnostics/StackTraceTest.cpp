// Frame texts and capture of the call stack.
#include "diagnostics/StackTrace.h"

#include <gtest/gtest.h>

#include <algorithm>

using mivo::diag::StackTrace;

namespace {

__attribute__((noinline)) StackTrace captureHere() {
    return StackTrace();
}

bool anyFrameContains(const StackTrace& trace, const std::string& needle) {
    const auto& frames = trace.frames();
    return std::any_of(frames.begin(), frames.end(),
                       [&](const std::string& f) { return f.find(needle) != std::string::npos; });
}

} // namespace

TEST(StackTrace, FrameTextHasProgramCounterSymbolLineFileAndModule) {
    EXPECT_EQ("00000000DEADBEEF: f() at line 12 in a.cpp in /lib/x.so",
              mivo::diag::formatFrame(reinterpret_cast<const void*>(0xdeadbeef), "f()", 12, "a.cpp", "/lib/x.so"));
    // A frame without symbol, line and file: two blanks between the colon and "at".
    EXPECT_EQ("0000000000000010:  at line ??? in ??? in /lib/x.so",
              mivo::diag::formatFrame(reinterpret_cast<const void*>(0x10), "", 0, "", "/lib/x.so"));
    EXPECT_EQ("0000000000000000:  at line ??? in ??? in ???",
              mivo::diag::formatFrame(nullptr, "", 0, "", ""));
}

TEST(StackTrace, InnermostFrameIsTheConstructorThenItsCaller) {
    const StackTrace trace = captureHere();
    ASSERT_TRUE(trace.captured());
    const auto& frames = trace.frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_NE(std::string::npos, frames[0].find("StackTrace::StackTrace")) << frames[0];
    EXPECT_NE(std::string::npos, frames[1].find("captureHere")) << frames[1];
    EXPECT_NE(std::string::npos, frames[1].find("StackTraceTest.cpp")) << frames[1];
    EXPECT_NE(std::string::npos, frames[1].find("test_diagnostics")) << frames[1];
}

TEST(StackTrace, ToStringEndsEveryFrameWithLineFeed) {
    const StackTrace trace = captureHere();
    const std::string text = mivo::diag::to_string(trace);
    EXPECT_EQ(trace.frames().size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\n', text.back());
}

TEST(StackTrace, CopiesShareTheSameFrames) {
    const StackTrace trace = captureHere();
    const StackTrace copy = trace; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(trace.frames(), copy.frames());
    EXPECT_TRUE(anyFrameContains(copy, "captureHere"));
}
