// UTF-8 / UTF-32 conversions through utfcpp.
#include "sysutils/StringConversion.h"

#include "diagnostics/ThrowHelpers.h"

#include <utf8cpp/utf8.h>

#include <iterator>
#include <stdexcept>

namespace mivo { namespace sys {

namespace details {

// Text is converted one code point at a time with utfcpp's checked functions, so invalid input
// throws instead of being replaced. The two wide-to-narrow functions share one append loop and
// differ in their error type: utf16_to_native raises utf8::exception, narrow raises
// std::range_error, as widen does. The encoding option is only checked for its range and does not
// alter the conversion.
int do_get_codepage(NativeEncodingOption::type option) {
    if (option < NativeEncodingOption::Ansi || option > NativeEncodingOption::FileApis)
        MIVO_THROW_LOCATED(std::runtime_error("Invalid native encoding option (ordinal value: " +
                                              std::to_string(option) + ")"));
    return 65001;
}

} // namespace details

namespace {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 here");

void appendUtf8(const wchar_t* begin, const wchar_t* end, std::string& out) {
    auto sink = std::back_inserter(out);
    for (const wchar_t* p = begin; p != end; ++p)
        sink = utf8::append(static_cast<utf8::uint32_t>(*p), sink);
}

} // namespace

std::string utf16_to_native(const wchar_t* begin, const wchar_t* end, NativeEncodingOption::type option) {
    // Empty text returns before the option is checked, so an option outside 0 to 2 raises an error
    // only when there is text to convert.
    if (begin == end)
        return std::string();
    details::do_get_codepage(option);
    std::string out;
    // One byte per character is the least needed; a code point can take four, so the string may
    // still grow.
    out.reserve(static_cast<std::size_t>(end - begin));
    try {
        appendUtf8(begin, end, out);
    } catch (const utf8::exception& e) {
        MIVO_THROW_LOCATED(e);
    }
    return out;
}

std::string narrow(const wchar_t* begin, const wchar_t* end) {
    std::string out;
    if (begin == end)
        return out;
    out.reserve(static_cast<std::size_t>(end - begin));
    try {
        appendUtf8(begin, end, out);
    } catch (const utf8::exception&) {
        MIVO_THROW_LOCATED(std::range_error("bad conversion"));
    }
    return out;
}

std::wstring widen(const char* begin, const char* end) {
    std::wstring out;
    if (begin == end)
        return out;
    try {
        const char* p = begin;
        while (p != end)
            out.push_back(static_cast<wchar_t>(utf8::next(p, end)));
    } catch (const utf8::exception&) {
        MIVO_THROW_LOCATED(std::range_error("bad conversion"));
    }
    return out;
}

}} // namespace mivo::sys
