// Functions exported by the host program are found; others are not.
#include "sysutils/HostExports.h"

#include <gtest/gtest.h>

extern "C" __attribute__((visibility("default"), used)) int mivo_test_host_export() {
    return 42;
}

TEST(HostExports, FindsAnExportOfTheMainProgramOnly) {
    void* found = mivo::sys::findHostExport("mivo_test_host_export");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(42, reinterpret_cast<int (*)()>(found)());
    EXPECT_EQ(nullptr, mivo::sys::findHostExport("mivo_no_such_export"));
    // A function of a shared library in the global scope is not the host's.
    EXPECT_EQ(nullptr, mivo::sys::findHostExport("malloc"));
    EXPECT_EQ(nullptr, mivo::sys::findHostExport(nullptr));
}

TEST(HostExports, RefusedExecutableHandleFindsNothing) {
    const mivo::sys::HostExports refused([]() -> void* { return nullptr; });
    EXPECT_FALSE(refused.hasHandle());
    EXPECT_EQ(nullptr, refused.find("mivo_test_host_export"));
    const mivo::sys::HostExports platform;
    EXPECT_TRUE(platform.hasHandle());
    EXPECT_NE(nullptr, platform.find("mivo_test_host_export"));
}
