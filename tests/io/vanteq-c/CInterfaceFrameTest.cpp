// The frame shared by the exports: the guard and the per-thread last error, the
// UTF-8 checks, the path conversions and the copy of a cache file name.
#include "io/vanteq-c/CInterfaceFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

using namespace mivo::io::vanteq_c;

namespace {

// Turns the outcome into a string, with "valid" for no exception. An exception of another type is
// not caught and fails the test.
std::string utf8ErrorOf(const char* text) {
    try {
        validateUtf8Argument(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "valid";
}

} // namespace

TEST(CInterfaceFrame, InvalidUtf8IsReportedAtTheStartOfTheSequence) {
    // The index counts bytes and names the lead byte of the faulty sequence, not the byte that
    // breaks it. In C3 A9 E2 82 followed by z, the z at index 4 shows the fault, but index 2 is
    // reported.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"abc\xFF", "Invalid UTF-8 code unit at index 3: 0xff"},
        {"\x80", "Invalid UTF-8 code unit at index 0: 0x80"},                 // lone continuation byte
        {"ab\xC0\xAF", "Invalid UTF-8 code unit at index 2: 0xc0"},           // overlong "/"
        {"\xE0\x80\xAF", "Invalid UTF-8 code unit at index 0: 0xe0"},         // overlong, three bytes
        {"x\xED\xA0\x80", "Invalid UTF-8 code unit at index 1: 0xed"},        // UTF-16 surrogate
        {"\xF4\x90\x80\x80", "Invalid UTF-8 code unit at index 0: 0xf4"},     // above U+10FFFF
        {"x\xE2\x82", "Invalid UTF-8 code unit at index 1: 0xe2"},            // cut short by the end
        {"\xC3\xA9\xE2\x82z", "Invalid UTF-8 code unit at index 2: 0xe2"},    // continuation missing
        {"\xF8\x88\x80\x80\x80", "Invalid UTF-8 code unit at index 0: 0xf8"}, // five-byte lead
        {"\xC3\xA9/\xFE", "Invalid UTF-8 code unit at index 3: 0xfe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, utf8ErrorOf(c.text));
}

TEST(CInterfaceFrame, ValidUtf8AndNullAreAccepted) {
    // The last text is U+10FFFF, the highest code point. F4 90 80 80, one above it, is among the
    // refused texts.
    for (const char* text : {"", "/data/analysis.d", "/d/\xC3\xA9\xE6\x97\xA5/\xF0\x9D\x84\x9E", "\xF4\x8F\xBF\xBF"})
        EXPECT_EQ("valid", utf8ErrorOf(text));
    // Null passes this check, so arguments that must not be null need requireNonNull as well.
    EXPECT_NO_THROW(validateUtf8Argument(nullptr));
}

TEST(CInterfaceFrame, PathsKeepTheUtf8BytesBothWays) {
    const char* text = "/d/\xC3\xA9t\xC3\xA9/analysis.zor";
    const boost::filesystem::path path = pathFromUtf8(text);
    EXPECT_EQ(std::string(text), path.native());
    EXPECT_EQ(std::string(text), pathToUtf8(path));
    EXPECT_THROW(pathFromUtf8("/d/\xFF"), std::runtime_error);
    try {
        // Paths from the file system may hold arbitrary bytes, so the way back is checked too.
        // "/tmp/caf" takes the indices 0 to 7, which puts the faulty byte at 8.
        pathToUtf8(boost::filesystem::path("/tmp/caf\xE9.sqlite"));
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Invalid UTF-8 code unit at index 8: 0xe9", e.what());
    }
}

TEST(CInterfaceFrame, GuardRecordsEveryErrorAndSuccessKeepsTheText) {
    std::string text;
    // The last error belongs to a thread, so a new thread is the way to see the initial "<no
    // error>" whatever ran before. The final text must be copied out before the thread ends.
    std::thread([&] {
        EXPECT_EQ("<no error>", getLastError());
        EXPECT_EQ(0, runGuarded<int>(0, []() -> int { throw std::out_of_range("first failure"); }));
        EXPECT_EQ("first failure", getLastError());
        EXPECT_EQ(7, runGuarded<int>(0, [] { return 7; }));
        EXPECT_EQ("first failure", getLastError());
        // An exception that is not a std::exception has no text of its own, so the guard records a
        // fixed one and still returns the given failure value.
        EXPECT_EQ(0u, runGuarded<uint64_t>(0, []() -> uint64_t { throw 42; }));
        text = getLastError();
    }).join();
    EXPECT_EQ("Unknown error: an exception not derived from std::exception was caught", text);
}

TEST(CInterfaceFrame, NullPointerIsNamedWithExportAndArgument) {
    try {
        requireNonNull(nullptr, "vanteq_x", "dest");
        FAIL() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("vanteq_x: dest is a null pointer", e.what());
    }
    int value = 0;
    EXPECT_NO_THROW(requireNonNull(&value, "vanteq_x", "dest"));
}

TEST(CInterfaceFrame, CacheFileNameIsCopiedOnlyWhenItFits) {
    // With its terminator the name needs 19 bytes. A smaller buffer yields 19 and stays untouched;
    // one that is large enough yields its own length, so 32 gives 32. A result above the given
    // length therefore means that nothing was copied.
    const std::string name = "/d/analysis.sqlite"; // 18 bytes
    char buffer[32];
    const struct {
        uint32_t length;
        uint32_t result;
        bool written;
    } cases[] = {{0, 19, false}, {18, 19, false}, {19, 19, true}, {32, 32, true}};
    for (const auto& c : cases) {
        // Refilled for each case so that a name copied by an earlier one cannot pass for a new
        // copy.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.result, copyCacheFileName(name, buffer, c.length));
        if (c.written)
            EXPECT_STREQ(name.c_str(), buffer);
        else
            EXPECT_EQ('#', buffer[0]);
    }
    // With length 0 the buffer may be null, which lets a caller ask for the required size first.
    EXPECT_EQ(19u, copyCacheFileName(name, nullptr, 0));
}
