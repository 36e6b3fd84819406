// ISO texts of date-times: the time stamp of every log line and the acquisition
// dates written to the cache.
#pragma once

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace mivo { namespace sys {

namespace posix {

struct FormatOption {
    // Bit 1: "T" between date and time (else a blank); bit 2: six fraction digits;
    // bit 4: three fraction digits (wins over bit 2). Valid values are 0 to 5.
    typedef unsigned type;
    enum : type { Blank = 0, T = 1, Microseconds = 2, Milliseconds = 4 };
};

// "YYYY-MM-DD hh:mm:ss[.ffffff|.fff]" in the shape the option selects; a special
// value gives its name only ("not-a-date-time", "-infinity", "+infinity").
std::string toIsoExtendedString(const boost::posix_time::ptime& t, FormatOption::type option);

} // namespace posix

namespace date_time { namespace internal {

void append_iso_date(const boost::gregorian::date& d, std::string& out);
void append_iso_time(const boost::posix_time::time_duration& td, std::string& out,
                     posix::FormatOption::type option);

}} // namespace date_time::internal

}} // namespace mivo::sys
