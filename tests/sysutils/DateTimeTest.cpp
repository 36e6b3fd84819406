// ISO texts of date-times for every format option and the special values.
#include "sysutils/DateTime.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

using namespace boost::posix_time;
using boost::gregorian::date;
using mivo::sys::posix::toIsoExtendedString;

// The lowest bit of the option picks blank or T as separator; the remaining value picks no
// fraction, six digits or three. The 89123 microseconds need a leading zero, so a fraction written
// without padding would show up as .89123.
TEST(DateTime, EachFormatOptionGivesItsShape) {
    const ptime t(date(2017, 3, 4), hours(5) + minutes(6) + seconds(7) + microseconds(89123));
    const struct {
        unsigned option;
        const char* text;
    } cases[] = {
        {0, "2017-03-04 05:06:07"},        {1, "2017-03-04T05:06:07"},
        {2, "2017-03-04 05:06:07.089123"}, {3, "2017-03-04T05:06:07.089123"},
        {4, "2017-03-04 05:06:07.089"},    {5, "2017-03-04T05:06:07.089"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, toIsoExtendedString(t, c.option)) << "option " << c.option;
}

TEST(DateTime, OptionAboveFiveIsRejected) {
    const ptime t(date(2017, 3, 4));
    for (unsigned option : {6u, 7u, 100u}) {
        try {
            toIsoExtendedString(t, option);
            // Reached only when nothing was thrown; it ends the whole test, so later options are
            // not tried.
            FAIL() << option;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ("Invalid format option (value: " + std::to_string(option) + ")", e.what());
        }
    }
}

// Special values have no date or time fields to lay out, so the option must not add a separator or
// fraction.
TEST(DateTime, SpecialValuesGiveOnlyTheirName) {
    for (unsigned option = 0; option <= 5; ++option) {
        EXPECT_EQ("not-a-date-time", toIsoExtendedString(ptime(not_a_date_time), option));
        EXPECT_EQ("-infinity", toIsoExtendedString(ptime(neg_infin), option));
        EXPECT_EQ("+infinity", toIsoExtendedString(ptime(pos_infin), option));
    }
}

TEST(DateTime, TimePartsArePaddedAndNegativeDurationsWrittenByMagnitude) {
    std::string out;
    // The helpers append to the string, hence the clearing between calls. The sign of the duration
    // is dropped.
    mivo::sys::date_time::internal::append_iso_time(-(hours(1) + minutes(2) + seconds(3) + microseconds(4)), out, 2);
    EXPECT_EQ("01:02:03.000004", out);
    out.clear();
    // Hours are not wrapped into days: 123 hours stay 123.
    mivo::sys::date_time::internal::append_iso_time(hours(123), out, 0);
    EXPECT_EQ("123:00:00", out);
    out.clear();
    // 1400 is the earliest year a Boost Gregorian date accepts.
    mivo::sys::date_time::internal::append_iso_date(date(1400, 1, 1), out);
    EXPECT_EQ("1400-01-01", out);
}
