// The bounded map that an opened analysis keeps its spectra's calibrations in: it holds
// at most its capacity and forgets the entry used longest ago, a look-up counting as use.
#include "io/vanteq/LruMap.h"

#include <gtest/gtest.h>

#include <string>

namespace mivo { namespace io { namespace {

TEST(LruMapTest, ForgetsTheLeastRecentlyUsedEntryWhenFull) {
    LruMap<int, std::string> map(2);
    map.insert(1, "one");
    map.insert(2, "two");
    ASSERT_NE(nullptr, map.find(1));  // 2 is now the one used longest ago
    map.insert(3, "three");
    EXPECT_EQ(2u, map.size());
    EXPECT_EQ(nullptr, map.find(2));
    ASSERT_NE(nullptr, map.find(1));
    EXPECT_EQ("one", *map.find(1));
    ASSERT_NE(nullptr, map.find(3));
    EXPECT_EQ("three", *map.find(3));
}

TEST(LruMapTest, InsertingAKnownKeyReplacesItsValueWithoutGrowing) {
    LruMap<int, std::string> map(2);
    map.insert(1, "one");
    map.insert(2, "two");
    EXPECT_EQ("uno", map.insert(1, "uno"));
    EXPECT_EQ(2u, map.size());
    map.insert(3, "three");  // 2 goes: 1 was used last by the insert
    EXPECT_EQ(nullptr, map.find(2));
    ASSERT_NE(nullptr, map.find(1));
    EXPECT_EQ("uno", *map.find(1));
}

}}} // namespace mivo::io::(anonymous)
