// Reading the heads of line spectrum blocks and locating one field's data, checked to end
// inside the block before the reader is moved there.
#include "io/vanteq/zorlib/LineSpectrumBlock.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

namespace MIVO { namespace io { namespace ZOR {

namespace {

// Must pass before fieldOffset(), which indexes a six-element array with fieldId - 0x10 and checks
// nothing itself.
void checkFieldId(std::uint8_t fieldId) {
    if (fieldId < 0x10 || fieldId > 0x15)
        MIVO_THROW(std::invalid_argument("Requested field ID out of range: #" + std::to_string(fieldId)));
}

} // namespace

// Records where the head starts and where the block ends; SeekTo computes from both, so this has
// to run first.
template <class P, class V>
void ExtendedLineBlock<P, V>::Read(BlockCursor& cursor) {
    start_ = cursor.pos();
    blockEnd_ = cursor.end();
    cursor.requireRoom(1, HEAD_SIZE, "line layout head");
    // The value is dropped; reading it moves the cursor on, so the six offsets come from bytes 4
    // to 27 of the head.
    cursor.u32("line layout head");
    for (std::uint32_t& offset : offsets_)
        offset = cursor.u32("line field offset");
    cursor.seek(start_ + HEAD_SIZE - cursor.begin(), "line layout head");
}

template <class P, class V>
std::uint32_t ExtendedLineBlock<P, V>::ValueKind(std::uint8_t fieldId) const {
    // With P double and V float, field 0x10 gives 2 and field 0x11 gives 1.
    const std::size_t size = fieldId == 0x10 ? sizeof(P) : sizeof(V);
    return size == 8 ? 2 : 1;
}

template <class P, class V>
bool ExtendedLineBlock<P, V>::SeekTo(mivo::io::ZORBlockedReader& reader, std::uint8_t fieldId,
                                     std::uint32_t lineCount) {
    checkFieldId(fieldId);
    const std::uint64_t offset = fieldOffset(fieldId);
    if (offset == 0)
        return false;
    const std::uint64_t size = fieldId == 0x10 ? sizeof(P) : sizeof(V);
    // Offsets count from the layout head, not from the block. With start_ at 1052 and an offset of
    // 40, ten floats occupy 1092 to 1132, so blockEnd_ must be at least 1132.
    const std::uint64_t begin = start_ + offset;
    // All terms are below 2^40, so the sums cannot wrap.
    if (begin > blockEnd_ || std::uint64_t(lineCount) * size > blockEnd_ - begin)
        reader.formatError("Line field " + std::to_string(fieldId) + " of " + std::to_string(lineCount) +
                           " values at offset " + std::to_string(begin) + " does not end inside its block, which ends at " +
                           std::to_string(blockEnd_) + ".");
    reader.seek(begin);
    return true;
}

template class ExtendedLineBlock<float, float>;
template class ExtendedLineBlock<double, double>;
template class ExtendedLineBlock<double, float>;

bool LineSpectrumBlock::ReadHeaderAndSeekToFieldData(mivo::io::ZORBlockedReader& reader, std::uint8_t fieldId) {
    // Cleared first so that the accessors do not report the previous block when this lookup
    // throws.
    layout_.reset();
    layoutKind_ = lineCount_ = valueKind_ = 0;
    valueCount_ = dataOffset_ = 0;

    _RESOURCE_HEADER header;
    BlockCursor cursor =
        BlockCursor::openBlock(reader, header, HEAD_SIZE, "Line spectrum block", RESTYPE_LINE_SPECTRUM, true);
    cursor.seek(20, "line spectrum head");
    const std::uint32_t kind = cursor.u32("line layout kind");
    const std::uint32_t lines = cursor.u32("line count");
    // The layout head follows directly; its Read takes this position as the base of all field
    // offsets.
    cursor.seek(HEAD_SIZE, "line spectrum head");
    switch (kind) {
    case 1: layout_ = boost::make_shared<ExtendedLineBlock<float, float>>(); break;
    case 2: layout_ = boost::make_shared<ExtendedLineBlock<double, double>>(); break;
    case 3: layout_ = boost::make_shared<ExtendedLineBlock<double, float>>(); break;
    default: MIVO_THROW(mivo::io::VanteqFileFormatError("Shouldn't happen"));
    }
    layoutKind_ = kind;
    lineCount_ = lines;
    layout_->Read(cursor);
    const bool found = layout_->SeekTo(reader, fieldId, lines);
    // Set for an absent field too, so valueCount_ is what tells whether there is data. SeekTo has
    // rejected bad ids by now.
    valueKind_ = layout_->ValueKind(fieldId);
    if (found) {
        valueCount_ = lines;
        dataOffset_ = reader.tell();
    }
    return found;
}

}}} // namespace MIVO::io::ZOR
