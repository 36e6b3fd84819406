// Variable type codes of raw description entries and the text form of values.
#include "io/vanteq/VariableType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

TEST(VariableType, RawCodesMapToTypesByVectorFlag) {
    // The expected numbers are the enum values: the vector form of a type is its scalar value plus
    // 10, as with raw code 5 giving 0 or 10. A code without a type stays without one whatever the
    // flag.
    struct Case { uint8_t raw; bool vector; int expected; };  // -1: no type
    const Case cases[] = {
        {5, false, 0}, {5, true, 10}, {10, false, 1}, {10, true, 11},
        {11, false, 2}, {11, true, 12}, {9, false, -1}, {6, true, -1}, {0, false, -1},
    };
    for (const Case& c : cases) {
        const boost::optional<VariableType> t = toVariableType(c.raw, c.vector);
        if (c.expected < 0)
            EXPECT_FALSE(t) << int(c.raw);
        else
            EXPECT_EQ(t.value_or(VT_UNDESCRIBED), c.expected) << int(c.raw) << " " << c.vector;
    }
}

// Doubles come out with six decimals, and vectors only as their type number, without their
// elements. The given type must match the stored one: a double passed as VT_INT throws instead of
// being converted.
TEST(VariableType, ValueTextsOfScalarsAndPlaceholderTextsOfVectors) {
    EXPECT_EQ(variableValueToText(boost::any(-42), VT_INT), "-42");
    EXPECT_EQ(variableValueToText(boost::any(1.5), VT_DOUBLE), "1.500000");
    EXPECT_EQ(variableValueToText(boost::any(std::string("abc")), VT_STRING), "abc");
    EXPECT_EQ(variableValueToText(boost::any(std::vector<int>{1, 2}), VT_INT_VECTOR), "<VariableType=10>");
    EXPECT_THROW(variableValueToText(boost::any(1.5), VT_INT), boost::bad_any_cast);
}

// Sixteen consecutive ids from 2 would end at 17, but the last is 22, so an id cannot be computed
// from its position in the table.
TEST(VariableType, MinimalSetHasSixteenFixedIds) {
    ASSERT_EQ(minimalVariablesCount, 16u);
    EXPECT_STREQ(minimalVariables[0].permanentName, "Digitizer_Summation");
    EXPECT_EQ(minimalVariables[0].id, 2u);
    EXPECT_STREQ(minimalVariables[15].permanentName, "Prototype_AutoMSMS_Exclusion_Mass_List_Blocks");
    EXPECT_EQ(minimalVariables[15].id, 22u);
}

}}}} // namespace mivo::io::vanteq::(anonymous)
