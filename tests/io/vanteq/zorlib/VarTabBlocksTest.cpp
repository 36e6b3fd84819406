// Tests of the variable tables: scalar, text and vector entries, trimmed texts,
// the typed string splitting and the key of extended tables.
#include "io/vanteq/zorlib/VarTabBlocks.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <gtest/gtest.h>

using namespace MIVO::io::ZOR;
using mivo::io::ZORBlockedReader;
using mivo::test::TempDir;
using mivo::test::ZorAnalysisWriter;
using mivo::test::ZorTable;
using mivo::test::ZorTableEntry;

namespace {

// Writes one table as a file of its own and reads it back.
template <class Block>
Block roundTrip(const ZorTable& table) {
    TempDir dir;
    mivo::test::writeFile(dir / "t", ZorAnalysisWriter::encodeTable(table));
    ZORBlockedReader r(dir / "t");
    Block b;
    // The table starts at the first byte of the file, so the new reader needs no seek.
    b.Read(r);
    return b;
}

// Sets the raw bytes and the value count independently, so that a test can store a count that
// contradicts the strings.
ZorTableEntry typedStrings(const std::string& raw, uint16_t count) {
    ZorTableEntry e;
    e.variableIndex = 4;
    e.rawBytes = raw;
    e.valueCount = count;
    return e;
}

} // namespace

TEST(VarTabValueBlockTest, EntriesReadAsIntOrDoubleByTheCallersChoice) {
    const auto b = roundTrip<VarTabValueBlock>({0x01, {}, {ZorTableEntry::ofInt(3, -42), ZorTableEntry::ofDouble(7, 2.5)}});
    ASSERT_EQ(b.entries.size(), 2u);
    EXPECT_EQ(b.entries[0].variableIndex(), 3);
    EXPECT_EQ(b.entries[0].intValue(), -42);
    EXPECT_EQ(b.entries[1].variableIndex(), 7);
    EXPECT_EQ(b.entries[1].doubleValue(), 2.5);
    EXPECT_EQ(b.head.count, 2u);
}

TEST(VarTabValueBlockTest, ExtendedTableCarriesItsKeyBytes) {
    // Four different key bytes, so that two swapped fields of the head would show up in the checks
    // below.
    ZorTable t{0x0D, {1, 2, 3, 4}, {ZorTableEntry::ofDouble(1, 1.0)}};
    const auto b = roundTrip<VarTabValueBlockExtended>(t);
    EXPECT_EQ(b.head.polarity, 1);
    EXPECT_EQ(b.head.acquisitionMode, 2);
    EXPECT_EQ(b.head.msLevel, 3);
    EXPECT_EQ(b.head.scanMode, 4);
    ASSERT_EQ(b.entries.size(), 1u);
}

TEST(VarTabValueBlockTest, WrongTableTypeFailsVerification) {
    // Both tables are empty, so the type alone decides. The plain and the extended block each
    // accept their own table type and reject the other's.
    EXPECT_THROW(roundTrip<VarTabValueBlock>({0x02, {}, {}}), mivo::io::VanteqFileFormatError);
    EXPECT_THROW(roundTrip<VarTabValueBlockExtended>({0x01, {}, {}}), mivo::io::VanteqFileFormatError);
}

TEST(VarTabValueBlockTest, EmptyTableIsReadWithoutMovingToItsDataOffset) {
    TempDir dir;
    std::string bytes = ZorAnalysisWriter::encodeTable({0x01, {}, {}});
    mivo::test::writeFile(dir / "t", bytes);
    // With no entries there is nothing to fetch, so Read must not seek to this offset; doing so
    // would fail as a seek past the end of the file.
    ZorAnalysisWriter::patch(dir / "t", 8, 0xFFFFFFF0u, 4);  // dataOffset far outside the table
    ZORBlockedReader r(dir / "t");
    VarTabValueBlock b;
    EXPECT_NO_THROW(b.Read(r));
    EXPECT_TRUE(b.entries.empty());
}

TEST(VarTabStringBlockTest, TrailingNulsAreTrimmed) {
    const struct {
        // The NULs need the constructor with an explicit length, as a plain literal would end at
        // the first one.
        std::string stored;
        std::string text;
    } cases[] = {{std::string("ab\0\0\0", 5), "ab"}, {std::string(4, '\0'), ""}, {"abc", "abc"}, {"", ""}};
    for (const auto& c : cases) {
        const auto b = roundTrip<VarTabStringBlock>({0x02, {}, {ZorTableEntry::ofText(9, c.stored)}});
        ASSERT_EQ(b.entries.size(), 1u);
        EXPECT_EQ(b.entries[0].text, c.text);
        EXPECT_EQ(b.entries[0].variableIndex, 9);
        // The length remains the stored one: "ab" with three NULs reports 5 although its text has
        // 2 characters.
        EXPECT_EQ(b.entries[0].length, c.stored.size());
    }
}

TEST(TypedVarTabBlockTest, IntAndDoubleVectorsAreRead) {
    const auto ints = roundTrip<TypedVarTabIntBlock>(
        {0x11, {}, {ZorTableEntry::ofInts(1, {1, -2, 3}), ZorTableEntry::ofInts(2, {})}});
    // The entry without values still counts as an entry, with an empty vector.
    ASSERT_EQ(ints.entries.size(), 2u);
    EXPECT_EQ(ints.entries[0].values, (std::vector<int>{1, -2, 3}));
    EXPECT_TRUE(ints.entries[1].values.empty());
    const auto doubles =
        roundTrip<TypedVarTabDoubleBlockExtended>({0x22, {0, 1, 0, 0}, {ZorTableEntry::ofDoubles(5, {0.5, 1e300})}});
    ASSERT_EQ(doubles.entries.size(), 1u);
    EXPECT_EQ(doubles.entries[0].values, (std::vector<double>{0.5, 1e300}));
    EXPECT_EQ(doubles.head.acquisitionMode, 1);
}

// Each NUL ends one piece, and the pieces are kept only if their number equals the stored count.
// "a\0b" has one ended piece for a count of 2 and "a\0b\0\0" has three, so both give no values,
// yet neither is an error. A lone NUL with count 1 is one empty string.
TEST(TypedVarTabBlockTest, StringValuesAreTheNulTerminatedPiecesWhenTheirNumberMatches) {
    const struct {
        std::string raw;
        uint16_t count;
        std::vector<std::string> values;
    } cases[] = {
        {std::string("a\0b\0", 4), 2, {"a", "b"}},
        {std::string("a\0b", 3), 2, {}},
        {std::string("a\0b\0\0", 5), 2, {}},
        {std::string("\0", 1), 1, {""}},
        {std::string("a\0", 2), 0, {}},
        {"", 1, {}},
    };
    for (const auto& c : cases) {
        const auto b = roundTrip<TypedVarTabStringBlock>({0x13, {}, {typedStrings(c.raw, c.count)}});
        ASSERT_EQ(b.entries.size(), 1u);
        EXPECT_EQ(b.entries[0].values, c.values) << c.raw.size() << " bytes, count " << c.count;
    }
}

TEST(TypedVarTabBlockTest, ValueCountBeyondTheEntryIsAFormatError) {
    ZorTableEntry e = ZorTableEntry::ofInts(1, {1, 2});
    // Three ints need 12 bytes and the entry holds 8. Unlike a wrong string count, this is an
    // error, because reading on would leave the entry.
    e.valueCount = 3;
    EXPECT_THROW(roundTrip<TypedVarTabIntBlock>({0x11, {}, {e}}), mivo::io::VanteqFileFormatError);
}

TEST(ZorTextsTest, TrimAndSplit) {
    std::string s("x\0y\0\0", 5);
    trimTrailingNuls(s);
    // Trimming works from the end and stops at the first other character, so the NUL between x and
    // y stays.
    EXPECT_EQ(s, std::string("x\0y", 3));
    std::vector<std::string> parts;
    splitStringValues(parts, {'a', 0, 0, 'b', 0, 'c'}, '\0', 4);
    // Two NULs in a row give an empty piece, and the final c, which no NUL ends, is dropped.
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b"}));
}
