// Tests of acquisition keys: text form, hash, and the numbering of an analysis's keys.
#include "io/vanteq/zorlib/AcquisitionKey.h"

#include "io/vanteq/zorlib/VarTabBlocks.h"

#include <gtest/gtest.h>
#include <sstream>

using mivo::io::vanteq::AcquisitionKey;
using mivo::io::vanteq::AcquisitionKeyHash;
using mivo::io::vanteq::AcquisitionKeyMap;

namespace {
// The parameters follow the order of the text form: polarity, scan mode, acquisition mode, MS
// level.
AcquisitionKey key(uint32_t polarity, uint32_t scanMode, uint32_t acquisitionMode, uint8_t msLevel) {
    AcquisitionKey k;
    k.polarity = polarity;
    k.scanMode = scanMode;
    k.acquisitionMode = acquisitionMode;
    k.msLevel = msLevel;
    return k;
}
} // namespace

TEST(AcquisitionKeyTest, TextFormListsTheFieldsInKeyOrder) {
    std::ostringstream s;
    s << key(1, 0, 2, 1);
    // The MS level is a uint8_t, which a stream would write as a character, so it has to be
    // widened to appear as the number 1.
    EXPECT_EQ(s.str(), "[ 1, 0, 2, 1 ]");
}

TEST(AcquisitionKeyTest, HashIsTheSumOfTheFieldHashes) {
    // FNV-1a in 64 bits over the value's four bytes, lowest first. The one-byte MS level is also
    // hashed as four bytes. Because the field hashes are added, keys with the same numbers in
    // other fields, such as 1, 2, 3, 4 and 4, 3, 2, 1, share a hash and only equality tells them
    // apart.
    auto fnv = [](uint32_t v) {
        uint64_t h = 14695981039346656037ULL;
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ULL;
        return h;
    };
    EXPECT_EQ(AcquisitionKeyHash()(key(1, 2, 3, 4)), fnv(1) + fnv(2) + fnv(3) + fnv(4));
}

TEST(AcquisitionKeyTest, ExtendedTableKeyBytesAreMappedByName) {
    // Four different values make any mix-up visible: scanMode, set last here, belongs in second
    // place in the key.
    MIVO::io::ZOR::_VAR_TAB_HEADER_EXTENDED h;
    h.polarity = 1;
    h.acquisitionMode = 2;
    h.msLevel = 3;
    h.scanMode = 4;
    EXPECT_EQ(mivo::io::vanteq::makeAcquisitionKey(h), key(1, 4, 2, 3));
}

TEST(AcquisitionKeyMapTest, IdsFollowFirstAppearanceAndAbsentKeysAreMinusOne) {
    AcquisitionKeyMap m;
    const AcquisitionKey a = key(0, 0, 0, 0), b = key(1, 0, 0, 0), c = key(0, 0, 0, 1);
    EXPECT_EQ(m.getOrAdd(a), 1);
    EXPECT_EQ(m.getOrAdd(b), 2);
    EXPECT_EQ(m.getOrAdd(a), 1);
    EXPECT_EQ(m.getOrAdd(c), 3);  // differs from a in the MS level only
    EXPECT_EQ(m.find(b), 2);
    // Looking up an absent key must not add it; the iteration below still finds three entries.
    EXPECT_EQ(m.find(key(0, 2, 0, 0)), -1);
    std::vector<int32_t> ids;
    std::vector<AcquisitionKey> keys;
    for (const auto& e : m) {
        ids.push_back(e.id);
        keys.push_back(e.key);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(keys, (std::vector<AcquisitionKey>{a, b, c}));
}

TEST(AcquisitionKeyMapTest, ManyKeysKeepTheirIdsAcrossRehashing) {
    AcquisitionKeyMap m;
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(m.getOrAdd(key(i % 2, i, i / 3, static_cast<uint8_t>(i))), int32_t(i + 1));
    // Checked only after all 100 insertions, so an id lost or changed while the map grew would
    // show.
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(m.find(key(i % 2, i, i / 3, static_cast<uint8_t>(i))), int32_t(i + 1));
}
