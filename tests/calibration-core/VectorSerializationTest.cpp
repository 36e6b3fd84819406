// The vector text: its exact form, the older one-number form, and hostile
// counts and elements refused quickly without large allocations.
#include "calibration-core/serialization/VectorSerialization.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;

namespace {

// Parses `text` from a fresh stream and, if `rest` is given, stores what the parser left on the
// line. Errors from the parser pass through to the test.
std::vector<double> read(const std::string& text, std::string* rest = nullptr) {
    std::istringstream is(text);
    // The old element makes it visible that a successful read replaces the contents and does not
    // append to them.
    std::vector<double> values = {99.0};
    cal::DeserializeVector(values, is);
    if (rest != nullptr)
        std::getline(is, *rest);
    return values;
}

TEST(VectorSerializationTest, WritesTagCountAndElementsWithEighteenDigits) {
    std::ostringstream os;
    os << "x ";
    cal::SerializeVector({0.1, 1e12, -0.0}, os);
    // The third of 1.0 comes out with 18 digits too, so the precision set by the writer stays on
    // the caller's stream. The elements also end with a space, which separates this number from
    // -0.
    os << 1.0 / 3.0;
    EXPECT_EQ("x V1.0VectorDouble 3 0.100000000000000006 1000000000000 -0 0.333333333333333315", os.str());
    std::ostringstream empty;
    cal::SerializeVector({}, empty);
    EXPECT_EQ("V1.0VectorDouble 0 ", empty.str());
}

TEST(VectorSerializationTest, ReadsBothFormsAndLeavesTheRest) {
    std::string rest;
    EXPECT_EQ((std::vector<double>{1.5, -2, DBL_MAX}),
              read("V1.0VectorDouble 3 1.5 -2 1.79769313486231571e+308 tail", &rest));
    // The blank before "tail" is still there: reading stops right after the last counted element.
    EXPECT_EQ(" tail", rest);
    EXPECT_EQ(std::vector<double>{}, read("V1.0VectorDouble 0"));
    // Without a tag the first number is the whole vector, so 3 is left for the next reader and is
    // not taken as an element or a count.
    EXPECT_EQ(std::vector<double>{2.5}, read("2.5 3", &rest));
    EXPECT_EQ(" 3", rest);
}

TEST(VectorSerializationTest, DamagedVectorsRaiseAndKeepTheOldValues) {
    const char* cases[] = {
        "",
        "   \n ",
        "V1.0VectorDouble",
        "V1.0VectorDouble -1",
        "V1.0VectorDouble x",
        "V1.0VectorDouble 3 1 2",
        "V1.0VectorDouble 2 1 nan",
        "V1.0VectorDouble 2 1 inf",
        "V1.0VectorDouble 2 1 1e400",
        "V1.0VectorDouble 2147483647 1 2 3",
        "V1.0VectorDouble 99999999999 1",
        "V2.0VectorDouble 1 1",
        "nan",
    };
    for (const char* text : cases) {
        std::istringstream is(text);
        std::vector<double> values = {99.0};
        // Reset right before the call, so the strings and vectors built above do not count towards
        // the maximum.
        mivo::test::largestAllocation.store(0);
        try {
            cal::DeserializeVector(values, is);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const std::runtime_error& e) {
            // Every kind of damage gives the same text, whether the tag, the count or an element
            // is bad. NaN, infinity and the overflowing 1e400 count as damage as well.
            EXPECT_STREQ("vector deserialization", e.what()) << text;
        }
        // The target may change after a complete read and not before: in "3 1 2" two good elements
        // are parsed before the third turns out to be missing.
        EXPECT_EQ(std::vector<double>{99.0}, values) << text;
#if defined(__SANITIZE_ADDRESS__)
        // A claimed count is checked against the text before anything is reserved for it.
        EXPECT_LT(mivo::test::largestAllocation.load(), 4096u) << text;
#endif
    }
}

} // namespace
