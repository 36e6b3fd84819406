// Digit generation for the ISO date-time texts, without locale or stream state.
#include "sysutils/DateTime.h"

#include "diagnostics/ThrowHelpers.h"

#include <cstdint>
#include <stdexcept>

namespace mivo { namespace sys {

namespace {

// Appends value in decimal, left-padded with zeros to at least width digits.
void appendPadded(std::string& out, std::uint64_t value, std::size_t width) {
    // The largest 64-bit value has 20 decimal digits, so 24 characters hold every input.
    char digits[24];
    std::size_t n = 0;
    // Digits come out lowest first and are written back in reverse; the body runs at least once,
    // so 0 still yields one digit. With width 3, 4 becomes "004", while 1234 keeps its four
    // digits.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

[[noreturn]] void generationFailure(const char* what) {
    MIVO_THROW_LOCATED(std::runtime_error(std::string("string generation failure: ") + what));
}

} // namespace

namespace date_time { namespace internal {

void append_iso_date(const boost::gregorian::date& d, std::string& out) {
    // A special date has no calendar fields, so it is refused before being split. All checks
    // precede the first append, so a refused date leaves out unchanged.
    if (d.is_special())
        generationFailure("Invalid year in date");
    const boost::gregorian::date::ymd_type ymd = d.year_month_day();
    if (ymd.year < 1400 || ymd.year > 9999)
        generationFailure("Invalid year in date");
    if (ymd.month < 1 || ymd.month > 12)
        generationFailure("Invalid month in date");
    if (ymd.day < 1 || ymd.day > 31)
        generationFailure("Invalid day in date");
    appendPadded(out, ymd.year, 4);
    out += '-';
    appendPadded(out, ymd.month, 2);
    out += '-';
    appendPadded(out, ymd.day, 2);
}

void append_iso_time(const boost::posix_time::time_duration& td, std::string& out,
                     posix::FormatOption::type option) {
    if (td.is_special())
        generationFailure("Invalid hours in time");
    const std::int64_t signedTicks = td.total_microseconds();
    // Negative durations are written by magnitude, without a sign.
    const std::uint64_t ticks = signedTicks < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(signedTicks)
                                                : static_cast<std::uint64_t>(signedTicks);
    // Hours are not wrapped at 24, and two digits is only a minimum: 100 hours gives "100". For
    // 3723004005 ticks the fields are 01, 02 and 03.
    appendPadded(out, ticks / 3600000000ULL, 2);
    out += ':';
    appendPadded(out, (ticks / 60000000ULL) % 60, 2);
    out += ':';
    appendPadded(out, (ticks / 1000000ULL) % 60, 2);
    // Milliseconds wins if both bits are set; with neither, the fraction is omitted. Digits are
    // cut, not rounded: 4005 leftover ticks give ".004" here and ".004005" below.
    if (option & posix::FormatOption::Milliseconds) {
        out += '.';
        appendPadded(out, (ticks % 1000000ULL) / 1000, 3);
    } else if (option & posix::FormatOption::Microseconds) {
        out += '.';
        appendPadded(out, ticks % 1000000ULL, 6);
    }
}

}} // namespace date_time::internal

namespace posix {

std::string toIsoExtendedString(const boost::posix_time::ptime& t, FormatOption::type option) {
    // Checked before the special values, so a bad option throws even for a time that would return
    // fixed text.
    if (option > 5)
        MIVO_THROW_LOCATED(std::runtime_error("Invalid format option (value: " + std::to_string(option) + ")"));
    if (t.is_not_a_date_time())
        return "not-a-date-time";
    if (t.is_neg_infinity())
        return "-infinity";
    if (t.is_pos_infinity())
        return "+infinity";
    std::string out;
    // Longest usual text: 10 for the date, 1 separator, 8 for the time and 7 for a microsecond
    // fraction.
    out.reserve(26);
    date_time::internal::append_iso_date(t.date(), out);
    out += (option & FormatOption::T) ? 'T' : ' ';
    date_time::internal::append_iso_time(t.time_of_day(), out, option);
    return out;
}

} // namespace posix

}} // namespace mivo::sys
