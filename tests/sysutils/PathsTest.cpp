// Executable path and user directories, with the environment cases that choose them.
#include "sysutils/Paths.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// Sets or unsets a variable for one test and restores it afterwards.
class ScopedEnv {
public:
    // The old value is copied because setenv may invalidate the pointer from getenv. The name is
    // kept as a bare pointer, so it must outlive the object, as the literals used here do. A null
    // value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // The flag separates a variable that was unset from one that was empty, which the saved
        // string alone could not.
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Gives an empty string when the user has no entry or the entry has no home directory.
std::string passwordHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

TEST(Paths, ExecutablePathIsTheCanonicalProcSelfExe) {
    EXPECT_EQ(fs::canonical("/proc/self/exe"), mivo::sys::executablePath());
    // Holds only while the test program is built under this name.
    EXPECT_EQ("test_sysutils", mivo::sys::executablePath().filename().string());
}

TEST(Paths, UserHomeFromHomeThenPasswordDatabase) {
    {
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(fs::path("/home/someone"), mivo::sys::userHome());
    }
    const std::string fallback = passwordHome();
    ASSERT_FALSE(fallback.empty());
    // The cast gives both elements one type; a bare nullptr beside a string literal would not
    // deduce. Unset and empty HOME must both fall back.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv home("HOME", value);
        EXPECT_EQ(fs::path(fallback), mivo::sys::userHome());
    }
}

// HOME stays fixed while each case replaces XDG_DATA_HOME. Only an absolute path is taken; unset,
// empty and relative values all lead to .local/share under HOME.
TEST(Paths, UserDataHomeFromXdgElseLocalShare) {
    ScopedEnv home("HOME", "/home/someone");
    const struct {
        const char* xdg;
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/data/xdg"},
        {nullptr, "/home/someone/.local/share"},
        {"", "/home/someone/.local/share"},
        {"relative/dir", "/home/someone/.local/share"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(fs::path(c.expected), mivo::sys::userDataHome()) << (c.xdg ? c.xdg : "(unset)");
    }
}
