// Wide and narrow text conversions.
#include "sysutils/StringConversion.h"

#include <gtest/gtest.h>
#include <utf8cpp/utf8.h>

#include <stdexcept>

using mivo::sys::narrow;
using mivo::sys::widen;

TEST(StringConversion, NonAsciiTextRoundTrips) {
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, so
    // the "e" would otherwise join it.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::wstring wide = widen(utf8);
    // 0x1F600 fills one element, so this needs a wchar_t wider than 16 bits.
    EXPECT_EQ((std::wstring{L'G', L'r', 0xFC, 0xDF, L'e', L' ', 0x20AC, L' ', 0x1F600}), wide);
    EXPECT_EQ(utf8, narrow(wide));
    EXPECT_EQ(utf8, mivo::sys::utf16_to_native(wide.data(), wide.data() + wide.size()));
}

TEST(StringConversion, EmptyInputGivesEmptyResult) {
    EXPECT_EQ("", narrow(std::wstring()));
    EXPECT_EQ(L"", widen(std::string()));
    const wchar_t* none = L"";
    EXPECT_EQ("", mivo::sys::utf16_to_native(none, none, 99)); // the option is not even looked at
}

TEST(StringConversion, InvalidInputIsABadConversion) {
    // In order: a byte that UTF-8 never uses, a two-byte lead with its continuation missing, and
    // the surrogate U+D800 encoded as three bytes.
    for (const std::string& bad : {std::string("abc\xFF"), std::string("\xC3"), std::string("\xED\xA0\x80")}) {
        try {
            widen(bad);
            FAIL();
        } catch (const std::range_error& e) {
            EXPECT_STREQ("bad conversion", e.what());
        }
    }
    const std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
    EXPECT_THROW(narrow(surrogate), std::range_error);
    // The same lone surrogate surfaces here as the utf8 library's own exception, whereas narrow
    // reports std::range_error.
    EXPECT_THROW(mivo::sys::utf16_to_native(surrogate.data(), surrogate.data() + 1), utf8::exception);
}

TEST(StringConversion, NativeEncodingOptionIsChecked) {
    EXPECT_EQ(65001, mivo::sys::details::do_get_codepage(0));
    EXPECT_EQ(65001, mivo::sys::details::do_get_codepage(2));
    try {
        mivo::sys::details::do_get_codepage(3);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The message embeds the rejected ordinal, so it must change along with the argument
        // above.
        EXPECT_STREQ("Invalid native encoding option (ordinal value: 3)", e.what());
    }
}
