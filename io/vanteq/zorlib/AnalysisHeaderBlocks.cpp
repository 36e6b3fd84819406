// Parsers of the analysis header and its description, the instrument and the
// compression information.
#include "io/vanteq/zorlib/AnalysisHeaderBlocks.h"

#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <boost/uuid/uuid_io.hpp>
#include <algorithm>

namespace MIVO { namespace io { namespace ZOR {

namespace {
// Turns four kinds of blocks into member values. Each Read opens a BlockCursor at the reader's
// position, which checks type, version and minimum head size, then picks fields at fixed offsets
// from the block's start and follows stored offsets to texts, entries or sub-blocks through
// bounded cursors. The analysis header also passes its sub-block directory to
// readAnalysisHeaderSubBlocks, which fills the description, the variable catalogue and the
// calibrations. A failed check throws midway, so an object whose Read threw may hold a mixture of
// new and earlier values.
constexpr uint64_t ANALYSIS_HEADER_HEAD_SIZE = 60;
constexpr uint64_t DESCRIPTION_HEAD_SIZE = 64;
constexpr uint64_t INSTRUMENT_INFO_HEAD_SIZE = 40;
constexpr uint64_t INSTRUMENT_ENTRY_SIZE = 24;
constexpr uint64_t COMPRESSION_INFO_HEAD_SIZE = 12;
constexpr uint64_t COMPRESSION_ENTRY_HEAD_SIZE = 24;
} // namespace

void AnalysisDescriptionBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = BlockCursor::openBlock(r, header, DESCRIPTION_HEAD_SIZE, "Analysis description",
                                           RESTYPE_ANALYSIS_DESCRIPTION);
    // The ten offsets follow the 8-byte resource header directly and fill bytes 8 to 47. The
    // 64-bit copy exists because readOffsetListTexts takes that type.
    std::vector<uint64_t> offsets(10);
    for (size_t i = 0; i < 10; ++i) offsets[i] = textOffsets[i] = c.u32("Analysis description head");
    c.seek(50, "Analysis description head");
    instrumentSourceType = c.u8("Analysis description head");
    c.seek(52, "Analysis description head");
    instrumentFamily = c.u16("Analysis description head");
    c.seek(56, "Analysis description head");
    instrumentSerialNumber = c.f32("Analysis description head");
    instrumentRevision = c.u8("Analysis description head");
    // One string comes back per offset, so exactly ten are copied into texts; an absent text comes
    // back empty and overwrites whatever an earlier Read left there.
    const std::vector<std::string> read = readOffsetListTexts(c, offsets, c.size(), "Analysis description text");
    std::copy(read.begin(), read.end(), texts);
}

void readAnalysisHeaderSubBlocks(SubBlockDirectory& dir, mivo::io::ZORBlockedReader& r,
                                 std::shared_ptr<AnalysisDescriptionBlock>& description,
                                 std::shared_ptr<VarTabDescBlock>& variableDescriptions,
                                 std::vector<std::shared_ptr<CalibrationBlock>>& referenceCalibrations) {
    takeFirst(r, dir, RESTYPE_ANALYSIS_DESCRIPTION, description);
    takeFirst(r, dir, RESTYPE_VAR_TAB_DESC, variableDescriptions);
    takeAll(r, dir, RESTYPE_CALIBRATION, referenceCalibrations);
}

void AnalysisHeaderBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c =
        BlockCursor::openBlock(r, header, ANALYSIS_HEADER_HEAD_SIZE, "Analysis header", ANALYSIS_HEADER);
    c.seek(12, "Analysis header head");
    textOffset = c.u32("Analysis header head");
    subBlockOffset = c.u32("Analysis header head");
    c.seek(24, "Analysis header head");
    textLength = c.u16("Analysis header head");
    c.seek(32, "Analysis header head");
    timebase = c.u32("Analysis header head");
    c.seek(48, "Analysis header head");
    // The call order is the layout, without gaps: day at 48, month 49, year 50, UTC offset 52,
    // milliseconds 54, second 56, minute 57, hour 58. Swapping two calls would misread the fields.
    day = c.u8("Analysis header head");
    month = c.u8("Analysis header head");
    year = c.u16("Analysis header head");
    utcOffsetMinutes = c.i16("Analysis header head");
    milliseconds = c.u16("Analysis header head");
    second = c.u8("Analysis header head");
    minute = c.u8("Analysis header head");
    hour = c.u8("Analysis header head");
    text = c.textAt(textOffset, textLength, "Analysis header text");

    // Cleared before the early return, so that an object read a second time does not keep the
    // previous header's sub-blocks when the new header has none.
    description.reset();
    variableDescriptions.reset();
    referenceCalibrations.clear();
    if (subBlockOffset == 0) return;
    SubBlockDirectory dir = listSubBlocks(r, c, subBlockOffset);
    readAnalysisHeaderSubBlocks(dir, r, description, variableDescriptions, referenceCalibrations);
}

void InstrumentInfoBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c =
        BlockCursor::openBlock(r, header, INSTRUMENT_INFO_HEAD_SIZE, "Instrument information", INSTRUMENT_INFO);
    c.seek(16, "Instrument information head");
    // Three text offsets fill bytes 16 to 27, the entry offset is at 28, the three lengths start
    // at 32 and the count at 38 ends the 40-byte head. Offsets and lengths are stored apart, so
    // the texts can be fetched only after both loops.
    for (auto& o : textOffsets) o = c.u32("Instrument information head");
    entryOffset = c.u32("Instrument information head");
    for (auto& l : textLengths) l = c.u16("Instrument information head");
    entryCount = c.u16("Instrument information head");
    for (size_t i = 0; i < 3; ++i) texts[i] = c.textAt(textOffsets[i], textLengths[i], "Instrument information text");

    entries.clear();
    if (entryCount == 0) return;
    c.seek(entryOffset, "Instrument information entry offset");
    // Entries are kept, not interpreted, and may overlap (each gives the distance to the next, which
    // can be below 24), so the count is not held against the block: each entry's 24 bytes are, and at
    // most 65535 of them are kept.
    for (uint16_t i = 0; i < entryCount; ++i) {
        // The stored distance counts from the entry's first byte, not from the end of its 24
        // bytes, so the start is kept before reading moves the cursor.
        const uint64_t entryStart = c.relPos();
        entries.push_back(c.bytes(INSTRUMENT_ENTRY_SIZE, "Instrument information entry"));
        // Nothing is read after the last entry, so where its distance points does not matter.
        if (i + 1 == entryCount) break;
        // The entry's first two bytes are the distance, low byte first: 0x20 0x00 gives 32, so an
        // entry at 40 is followed by one at 72 although the cursor stands at 64.
        const uint16_t distance = static_cast<uint16_t>(entries.back()[0] | (entries.back()[1] << 8));
        c.seek(entryStart + distance, "Instrument information entry size");
    }
}

// Works on a copy, so compressorId stays as stored. Stored bytes 33 22 11 00 55 44 77 66 become 00
// 11 22 33 44 55 66 77; the last eight bytes keep their order.
boost::uuids::uuid CompressionInfoEntry::compressorUuid() const {
    boost::uuids::uuid u;
    std::copy(compressorId, compressorId + 16, u.begin());
    std::reverse(u.begin(), u.begin() + 4);
    std::reverse(u.begin() + 4, u.begin() + 6);
    std::reverse(u.begin() + 6, u.begin() + 8);
    return u;
}

std::string CompressionInfoEntry::compressorUuidText() const { return boost::uuids::to_string(compressorUuid()); }

void readCompressionInfoEntries(BlockCursor& block, uint16_t entryOffset, uint8_t entryCount,
                                std::vector<CompressionInfoEntry>& entries) {
    entries.clear();
    if (entryCount == 0) return;
    block.seek(entryOffset, "Compression information entry offset");
    // A lower bound checked before the resize: each entry takes at least 24 bytes, so 3 entries
    // with 60 bytes left fail here, since 60 / 24 gives 2. Names can make entries longer, which
    // the windows below check.
    block.requireRoom(entryCount, COMPRESSION_ENTRY_HEAD_SIZE, "Compression information entry count");
    entries.resize(entryCount);
    for (auto& e : entries) {
        const uint64_t entryStart = block.relPos();
        // The windows are cursors of their own, so the block cursor stays at entryStart until the
        // seek that ends the loop body.
        BlockCursor head = block.window(entryStart, COMPRESSION_ENTRY_HEAD_SIZE, "Compression information entry");
        e.entrySize = head.u16("Compression information entry");
        e.nameLength = head.u16("Compression information entry");
        head.seek(8, "Compression information entry");
        head.read(e.compressorId, sizeof e.compressorId, "Compression information entry");
        // A smaller size could not hold the entry's own head, and a size of 0 would make the walk
        // read the same entry again.
        if (e.entrySize < COMPRESSION_ENTRY_HEAD_SIZE)
            block.fail("Compression information entry size", e.entrySize, block.begin() + entryStart);
        // The name is bounded by its entry, not by the block: an entry of 40 bytes leaves 16 for
        // the name, so a length of 17 fails even when the block goes on.
        BlockCursor entry = block.window(entryStart, e.entrySize, "Compression information entry size");
        entry.seek(COMPRESSION_ENTRY_HEAD_SIZE, "Compression information entry");
        e.name = entry.text(e.nameLength, "Compression information name length");
        // Advances by the stored size, not to the end of the name, so bytes between the name and
        // the next entry are skipped.
        block.seek(entryStart + e.entrySize, "Compression information entry size");
    }
}

void CompressionInfoBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = BlockCursor::openBlock(r, header, COMPRESSION_INFO_HEAD_SIZE, "Compression information",
                                           COMPRESSION_INFO);
    entryOffset = c.u16("Compression information head");
    entryCount = c.u8("Compression information head");
    readCompressionInfoEntries(c, entryOffset, entryCount, entries);
}

}}} // namespace MIVO::io::ZOR
