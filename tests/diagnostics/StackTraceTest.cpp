// Frame texts and capture of the call stack.
#include "diagnostics/StackTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// The loader knows the program only by the name it was started under; the trace must
// still name the program's full path. The test starts itself under a bare name, and the
// child writes the text of its capture to a pipe named by the environment.
TEST(StackTrace, ProgramFramesNameTheFullPathWhateverNameItWasStartedBy) {
    if (const char* fd = std::getenv("MIVO_TEST_TRACE_FD")) {
        const std::string text = mivo::diag::to_string(captureHere());
        ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(std::atoi(fd), text.data(), text.size()));
        return;
    }
    char self[PATH_MAX];
    ASSERT_NE(nullptr, ::realpath("/proc/self/exe", self));
    int pipeFds[2];
    // Both ends close on exec; the child gets the write end again as descriptor 100.
    ASSERT_EQ(0, ::pipe2(pipeFds, O_CLOEXEC));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 100);
    std::string name = "test_diagnostics";
    std::string filter = "--gtest_filter=StackTrace.ProgramFramesNameTheFullPathWhateverNameItWasStartedBy";
    char* argv[] = {&name[0], &filter[0], nullptr};
    std::vector<std::string> env{"MIVO_TEST_TRACE_FD=100"};
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ASSERT_EQ(0, spawned);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // The second frame is the capturing function of this program.
    const std::size_t first = text.find('\n');
    ASSERT_NE(std::string::npos, first) << text;
    const std::string frame = text.substr(first + 1, text.find('\n', first + 1) - first - 1);
    EXPECT_NE(std::string::npos, frame.find("captureHere")) << frame;
    const std::string tail = std::string(" in ") + self;
    ASSERT_GE(frame.size(), tail.size()) << frame;
    EXPECT_EQ(tail, frame.substr(frame.size() - tail.size())) << frame;
}
