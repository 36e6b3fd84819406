// Parsers of the segment and spectrum conditions and the MS/MS parameters;
// every sub-block is listed only when it lies wholly within its condition.
#include "io/vanteq/zorlib/ConditionBlocks.h"

#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/SubBlockDirectory.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

namespace MIVO { namespace io { namespace ZOR {

namespace {

// Loads the settings stored for a segment or a spectrum. Both condition blocks read a short head,
// have listSubBlocks build a directory from the stored offset, and then pick their tables from it
// by type. The MS/MS parameter block, a plain array of 32-bit words, is looked up among the
// sub-blocks of a spectrum condition.
constexpr uint64_t SEGMENT_HEAD_SIZE = 20;
constexpr uint64_t SPECTRUM_HEAD_SIZE = 40;
constexpr uint64_t MSMS_HEAD_SIZE = 16;

} // namespace

void MSMSParameterBlock::Read(mivo::io::ZORBlockedReader& r) {
    // Type and version are not verified here; the checks of head size and file bounds in openBlock
    // still apply.
    BlockCursor c = BlockCursor::openBlock(r, header, MSMS_HEAD_SIZE, "MS/MS parameter block",
                                           BlockCursor::NO_TYPE_CHECK);
    wordOffset = c.u32("MS/MS word offset");
    wordCount = c.u32("MS/MS word count");
    words.clear();
    if (wordOffset != 0 && wordCount != 0) {
        c.seek(wordOffset, "MS/MS word offset");
        // Must follow the seek, because room is measured from the cursor, and precede the resize,
        // so that a damaged count fails before memory is requested. A 48-byte block with its words
        // at 16 holds at most (48 - 16) / 4 = 8.
        c.requireRoom(wordCount, 4, "MS/MS word count");
        words.resize(wordCount);
        for (auto& w : words) w = c.u32("MS/MS word");
    }
    // Leaves the reader at the block's end whether or not words were read.
    r.seek(c.end());
}

void SegmentConditionBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = BlockCursor::openBlock(r, header, SEGMENT_HEAD_SIZE, "Segment condition",
                                           RESTYPE_SEGMENT_CONDITION);
    subBlockOffset = c.u32("Segment condition head");
    // The value is dropped, but the read is needed to move from byte 12 to the segment number at
    // 16.
    c.u32("Segment condition head");
    segmentNumber = c.u32("Segment condition head");

    SubBlockDirectory dir = listSubBlocks(r, c, subBlockOffset);
    takeFirst(r, dir, RESTYPE_VAR_TAB, valueTable);
    takeFirst(r, dir, RESTYPE_STRING_TAB, stringTable);
    takeFirst(r, dir, RESTYPE_TYPED_INT_TAB, intTable);
    takeFirst(r, dir, RESTYPE_TYPED_DOUBLE_TAB, doubleTable);
    takeFirst(r, dir, RESTYPE_TYPED_STRING_TAB, stringVectorTable);
    // Extended tables can occur several times in a segment, so all are collected; a spectrum
    // condition takes none of these kinds.
    takeAll(r, dir, RESTYPE_VAR_TAB_EXTENDED, extendedValueTables);
    takeAll(r, dir, RESTYPE_STRING_TAB_EXTENDED, extendedStringTables);
    takeAll(r, dir, RESTYPE_TYPED_INT_TAB_EXTENDED, extendedIntTables);
    takeAll(r, dir, RESTYPE_TYPED_DOUBLE_TAB_EXTENDED, extendedDoubleTables);
    takeAll(r, dir, RESTYPE_TYPED_STRING_TAB_EXTENDED, extendedStringVectorTables);
}

void SpectrumConditionBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = BlockCursor::openBlock(r, header, SPECTRUM_HEAD_SIZE, "Spectrum condition",
                                           RESTYPE_SPECTRUM_CONDITION);
    // Only bytes 8 to 19 of the head are used; the 40-byte head size still sets the smallest block
    // accepted.
    subBlockOffset = c.u32("Spectrum condition head");
    segmentNumber = c.u32("Spectrum condition head");
    spectrumNumber = c.u32("Spectrum condition head");

    SubBlockDirectory dir = listSubBlocks(r, c, subBlockOffset);
    takeFirst(r, dir, RESTYPE_VAR_TAB, valueTable);
    takeFirst(r, dir, RESTYPE_STRING_TAB, stringTable);
    takeFirst(r, dir, RESTYPE_CALIBRATION, calibration);
    takeFirst(r, dir, RESTYPE_MSMS_PARAMETER, msmsParameters);
    takeFirst(r, dir, RESTYPE_TYPED_INT_TAB, intTable);
    takeFirst(r, dir, RESTYPE_TYPED_DOUBLE_TAB, doubleTable);
    takeFirst(r, dir, RESTYPE_TYPED_STRING_TAB, stringVectorTable);
}

}}} // namespace MIVO::io::ZOR
