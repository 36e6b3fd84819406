// Conversions between wide and narrow text. The native narrow encoding here is
// UTF-8 and wchar_t holds UTF-32 code points.
#pragma once

#include <string>

namespace mivo { namespace sys {

struct NativeEncodingOption {
    // Which narrow encoding "native" means; every option is UTF-8 on this platform,
    // but only 0 to 2 are valid.
    typedef int type;
    enum : type { Ansi = 0, Oem = 1, FileApis = 2 };
};

// Wide text to native narrow text; invalid code points raise utf8::exception.
std::string utf16_to_native(const wchar_t* begin, const wchar_t* end,
                            NativeEncodingOption::type option = NativeEncodingOption::FileApis);

namespace details {
// The code page number of the option (65001, UTF-8, for each valid option).
int do_get_codepage(NativeEncodingOption::type option);
} // namespace details

// Wide to narrow and back; invalid input raises std::range_error("bad conversion").
std::string narrow(const wchar_t* begin, const wchar_t* end);
std::wstring widen(const char* begin, const char* end);

inline std::string narrow(const std::wstring& s) { return narrow(s.data(), s.data() + s.size()); }
inline std::wstring widen(const std::string& s) { return widen(s.data(), s.data() + s.size()); }

}} // namespace mivo::sys
