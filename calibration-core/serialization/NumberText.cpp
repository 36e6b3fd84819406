// Number tokens of calibration texts, parsed with the classic locale whatever
// locale the host process has set.
#include "calibration-core/serialization/NumberText.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace mivo { namespace calibration {

namespace {

// The stream readers cut one whitespace-separated token and pass it to the parsers, so both routes
// share the same strict check. The template parses into a local and assigns the output only once
// the whole token has been accepted. The double route adds a finiteness test, and truncateToInt
// works on numbers that are already parsed.
template <class T>
bool parseWholeToken(const std::string& token, T& value) {
    if (token.empty())
        return false;
    std::istringstream is(token);
    is.imbue(std::locale::classic());
    T parsed{};
    is >> parsed;
    if (is.fail())
        return false;
    // A leftover character refuses the token: "3.5" read as an int stops at the dot with 3 parsed,
    // and the dot is not the end.
    if (!std::istream::traits_type::eq_int_type(is.rdbuf()->sgetc(), std::istream::traits_type::eof()))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool parseDoubleToken(const std::string& token, double& value) {
    double parsed = 0.0;
    if (!parseWholeToken(token, parsed) || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool parseIntToken(const std::string& token, int& value) {
    return parseWholeToken(token, value);
}

bool readDoubleToken(std::istream& is, double& value) {
    std::string token;
    if (!(is >> token))
        return false;
    return parseDoubleToken(token, value);
}

bool readIntToken(std::istream& is, int& value) {
    std::string token;
    if (!(is >> token))
        return false;
    return parseIntToken(token, value);
}

bool truncateToInt(double number, int& value) {
    if (!std::isfinite(number))
        return false;
    const double truncated = std::trunc(number);
    // The range is tested after truncating, so 2147483647.9 passes as 2147483647.
    if (truncated < static_cast<double>(std::numeric_limits<int>::min()) ||
        truncated > static_cast<double>(std::numeric_limits<int>::max()))
        return false;
    value = static_cast<int>(truncated);
    return true;
}

}} // namespace mivo::calibration
