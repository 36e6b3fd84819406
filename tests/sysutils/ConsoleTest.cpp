// Console attribute bits as terminal sequences, and the descriptor tests.
#include "sysutils/Console.h"

#include <gtest/gtest.h>

#include <cstdio>

// The low four bits choose the foreground and the next four the background, each as blue 1, green
// 2, red 4 and bright 8. SGR numbers colours with red 1 and blue 4, so the outer bits swap: 0x03
// (blue and green) becomes 36, and 0x9F gives bright white 97 on bright blue 104.
TEST(Console, AttributeBitsMapToSgrSequences) {
    const std::pair<unsigned short, const char*> cases[] = {
        {0x07, ""},
        {0x03, "\x1b[36m"},
        {0x0C, "\x1b[91m"},
        {0x02, "\x1b[32m"},
        {0x05, "\x1b[35m"},
        {0x06, "\x1b[33m"},
        {0x04, "\x1b[31m"},
        {0x0F, "\x1b[97m"},
        {0x13, "\x1b[36;44m"},
        {0x9F, "\x1b[97;104m"},
        {0x8007, "\x1b[4m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, mivo::sys::terminalAttributeSequence(c.first)) << c.first;
    EXPECT_STREQ("\x1b[0m", mivo::sys::terminalResetSequence());
}

TEST(Console, OpenDescriptorHasConsoleAndFilesAreNoTerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    // An open descriptor is enough here, even for a temporary file.
    EXPECT_TRUE(mivo::sys::hasConsole(file));
    EXPECT_FALSE(mivo::sys::isTerminal(file));
    std::fclose(file);
    EXPECT_FALSE(mivo::sys::hasConsole(nullptr));
    EXPECT_FALSE(mivo::sys::isTerminal(nullptr));
}
