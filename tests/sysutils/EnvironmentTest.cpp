// Environment reads distinguish unset from empty.
#include "sysutils/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The result is an optional: a variable set to the empty string still yields a value, and only an
// unset one yields none. The assertion on presence comes before the dereference, which would be
// undefined on an empty optional.
TEST(Environment, UnsetEmptyAndSetVariables) {
    ::unsetenv("MIVO_TEST_UNSET");
    ::setenv("MIVO_TEST_EMPTY", "", 1);
    ::setenv("MIVO_TEST_SET", "value with blanks", 1);
    EXPECT_FALSE(mivo::sys::getEnvironmentVariable("MIVO_TEST_UNSET"));
    ASSERT_TRUE(mivo::sys::getEnvironmentVariable("MIVO_TEST_EMPTY"));
    EXPECT_EQ("", *mivo::sys::getEnvironmentVariable("MIVO_TEST_EMPTY"));
    EXPECT_EQ("value with blanks", mivo::sys::getEnvironmentVariable("MIVO_TEST_SET").value());
}
