// Tests of the segment and spectrum conditions: which of their tables they
// keep, their calibration and MS/MS parameters.
#include "io/vanteq/zorlib/ConditionBlocks.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <gtest/gtest.h>

using namespace MIVO::io::ZOR;
using namespace mivo::test;
using mivo::io::ZORBlockedReader;

namespace {

// Round trip for one block: writes an analysis holding just this block, seeks to the offset the
// writer recorded for it and parses it there. The result is returned by value after the reader and
// the directory are destroyed, so a Block has to own what the tests look at. Exceptions from Read
// pass through, which the format-error test relies on.
template <class Block>
Block readFirstBlock(const ZorMainBlock& block) {
    TempDir dir;
    ZorAnalysis a;
    a.blocks = {block};
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(a, dir.path());
    ZORBlockedReader r(w.main);
    r.seek(w.blockOffsets[0]);
    Block b;
    b.Read(r);
    return b;
}

// A plain table of type 0x01 with an empty head and one double; v is what lets a test tell two
// such tables apart.
ZorTable values(double v) { return {0x01, {}, {ZorTableEntry::ofDouble(1, v)}}; }
// The extended counterpart, type 0x0D, whose four-byte head starts with the polarity.
ZorTable keyedValues(uint8_t polarity, double v) { return {0x0D, {polarity, 0, 0, 0}, {ZorTableEntry::ofDouble(1, v)}}; }

} // namespace

TEST(SegmentConditionBlockTest, KeepsTheFirstPlainTableAndEveryExtendedTableInFileOrder) {
    ZorSegment s;
    s.number = 3;
    // An extended table comes first and the plain ones sit between the two extended ones, so
    // neither kind can be picked by position alone. Of the plain tables 1.0 is kept and 2.0
    // dropped; of the extended ones both 10.0 and 20.0 are kept, in that order.
    s.tables = {keyedValues(1, 10.0), values(1.0), values(2.0), keyedValues(0, 20.0),
                {0x02, {}, {ZorTableEntry::ofText(2, "t")}},
                {0x23, {0, 0, 1, 0}, {ZorTableEntry::ofTexts(3, {"u", "v"})}}};
    const auto b = readFirstBlock<SegmentConditionBlock>(s);
    EXPECT_EQ(b.segmentNumber, 3u);
    ASSERT_TRUE(b.valueTable);
    EXPECT_EQ(b.valueTable->entries.at(0).doubleValue(), 1.0);
    ASSERT_EQ(b.extendedValueTables.size(), 2u);
    EXPECT_EQ(b.extendedValueTables[0]->entries.at(0).doubleValue(), 10.0);
    EXPECT_EQ(b.extendedValueTables[0]->head.polarity, 1);
    EXPECT_EQ(b.extendedValueTables[1]->entries.at(0).doubleValue(), 20.0);
    ASSERT_TRUE(b.stringTable);
    EXPECT_EQ(b.stringTable->entries.at(0).text, "t");
    ASSERT_EQ(b.extendedStringVectorTables.size(), 1u);
    EXPECT_EQ(b.extendedStringVectorTables[0]->entries.at(0).values, (std::vector<std::string>{"u", "v"}));
    // Kinds that the block does not contain stay null or empty, so callers have to test the
    // pointers before use.
    EXPECT_FALSE(b.intTable);
    EXPECT_TRUE(b.extendedIntTables.empty());
}

TEST(SegmentConditionBlockTest, SubBlockOffsetZeroMeansNoTables) {
    ZorSegment s;
    // A table is supplied on purpose: with offset 0 the reader must not go looking for it.
    s.tables = {values(1.0)};
    s.subBlockOffset = 0;
    const auto b = readFirstBlock<SegmentConditionBlock>(s);
    EXPECT_FALSE(b.valueTable);
}

TEST(SegmentConditionBlockTest, SubBlockOffsetOutsideTheBlockIsAFormatError) {
    ZorSegment s;
    s.tables = {values(1.0)};
    // Far larger than a segment with one single-entry table, so the offset cannot fall inside the
    // block by chance.
    s.subBlockOffset = 4096;
    EXPECT_THROW(readFirstBlock<SegmentConditionBlock>(s), mivo::io::VanteqFileFormatError);
}

TEST(SpectrumConditionBlockTest, KeepsTablesCalibrationAndMsmsParameters) {
    ZorSpectrum s;
    s.segment = 2;
    s.number = 17;
    s.tables = {values(4.0), {0x12, {}, {ZorTableEntry::ofDoubles(8, {1.5, 2.5})}}};
    s.calibration = ZorAnalysisWriter::calibrationBlob(12, 1, "cal!");
    // The largest 32-bit word has to come back unchanged, not be taken as an end mark or a
    // negative number.
    s.msmsWords = std::vector<uint32_t>{7, 0xFFFFFFFF};
    const auto b = readFirstBlock<SpectrumConditionBlock>(s);
    EXPECT_EQ(b.segmentNumber, 2u);
    EXPECT_EQ(b.spectrumNumber, 17u);
    ASSERT_TRUE(b.valueTable);
    ASSERT_TRUE(b.doubleTable);
    EXPECT_EQ(b.doubleTable->entries.at(0).values, (std::vector<double>{1.5, 2.5}));
    ASSERT_TRUE(b.calibration);
    // The stored blob keeps its head: type 12 and flag 1 as little-endian 16-bit words, 12 0 and 1
    // 0, followed by the text. readCalibrationBlobHead below depends on these four bytes being
    // there.
    EXPECT_EQ(b.calibration->data, (std::vector<uint8_t>{12, 0, 1, 0, 'c', 'a', 'l', '!'}));
    const auto head = readCalibrationBlobHead(b.calibration->data);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->typeId, 12);
    EXPECT_EQ(head->highPrecision, 1);
    ASSERT_TRUE(b.msmsParameters);
    EXPECT_EQ(b.msmsParameters->words, (std::vector<uint32_t>{7, 0xFFFFFFFF}));
    EXPECT_FALSE(b.stringTable);
}

TEST(CalibrationBlobHeadTest, EmptyBlobHasNoHeadAndAShortOneIsAFormatError) {
    // No bytes at all means no calibration and gives an empty result, while three bytes are a
    // broken four-byte head and throw.
    EXPECT_FALSE(readCalibrationBlobHead({}));
    EXPECT_THROW(readCalibrationBlobHead({1, 0, 0}), mivo::io::VanteqFileFormatError);
}

TEST(CalibrationBlockTest, ReadLeavesTheStreamAtTheBlockEnd) {
    TempDir dir;
    const std::string block = ZorAnalysisWriter::encodeCalibrationBlock("");
    // Two copies back to back: a read that ran past the first block would find more bytes instead
    // of failing, and would show up in the position checked below.
    mivo::test::writeFile(dir / "c", block + block);
    ZORBlockedReader r(dir / "c");
    CalibrationBlock c;
    c.Read(r);
    EXPECT_TRUE(c.data.empty());
    // An empty calibration block takes 12 bytes, so 12 is exactly where the second copy starts.
    EXPECT_EQ(r.tell(), 12u);
}
