// The bounded cursor over one block of a raw file; all arithmetic on sizes,
// counts and offsets from the file is done in 64 bits and checked first.
#include "io/vanteq/zorlib/BlockCursor.h"

#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <cstring>
#include <sstream>

namespace MIVO { namespace io { namespace ZOR {

// Confines reading to one window of a file while keeping a position of its own, so that several
// cursors can share a reader. Moving a cursor changes only that position; the number and text
// readers all go through read, which brings the reader to the right place first, while view asks
// the reader for the bytes directly. Bounds are checked before data is touched, and a violation
// ends in fail, which throws with the caller's label. The constructor establishes begin <= end <=
// file size, on which the unsigned subtractions in size and remaining rely. The reader is not
// owned and must outlive the cursor.
BlockCursor::BlockCursor(mivo::io::ZORBlockedReader& reader, uint64_t begin, uint64_t end)
    : reader_(&reader), begin_(begin), end_(end), pos_(begin) {
    // Bytes the file does not hold are a truncated file: the plain read error.
    if (end > reader.fileSize()) reader.readError();
    if (begin > end) {
        std::ostringstream s;
        s << "Block at offset " << begin << " ends before it begins, at " << end << ".";
        reader.formatError(s.str());
    }
}

BlockCursor BlockCursor::openBlock(mivo::io::ZORBlockedReader& reader, _RESOURCE_HEADER& header,
                                   uint64_t headSize, const char* blockName, int expectedType,
                                   bool verifyAfterHead) {
    // Taken before the header is read, because that moves the reader 8 bytes on and the stored
    // size counts from the header's first byte.
    const uint64_t start = reader.tell();
    header = readResourceHeader(reader);
    // Verified before the size checks, so a block of the wrong type is reported as such and not as
    // a wrong size. The offset serves only the message: a block at 1000 with a 12-byte head is
    // reported at 1012 when verifyAfterHead is set.
    if (expectedType != NO_TYPE_CHECK)
        CZORUtil::BlockVerify(header, static_cast<_RESOURCE_TYPE>(expectedType),
                              verifyAfterHead ? start + headSize : start, ZOR_BLOCK_VERSION);
    if (header.size < headSize) {
        std::ostringstream s;
        s << blockName << " at offset " << start << " has size " << header.size << ", below its " << headSize
          << "-byte head.";
        reader.formatError(s.str());
    }
    if (header.size > reader.fileSize() - start) reader.readError();
    BlockCursor c(reader, start, start + header.size);
    c.pos_ = start + RESOURCE_HEADER_SIZE;
    return c;
}

// The offset is absolute, so callers add begin_ to relative ones. Seeking to 900 in the window
// [1000, 1060) reports value 900 at offset 1000.
void BlockCursor::fail(const std::string& what, uint64_t value, uint64_t offset) const {
    std::ostringstream s;
    s << what << " " << value << " at offset " << offset << " does not fit its block at [" << begin_ << ", "
      << end_ << ").";
    reader_->formatError(s.str());
}

void BlockCursor::place() {
    // Another cursor may have moved the shared reader since the last read. Consecutive reads find
    // it already in place and skip the seek.
    if (reader_->tell() != pos_) reader_->seek(pos_);
}

void BlockCursor::seek(uint64_t rel, const char* what) {
    if (rel > size()) fail(what, rel, begin_);
    pos_ = begin_ + rel;
}

void BlockCursor::read(void* dst, uint64_t n, const char* what) {
    if (n > remaining()) fail(what, n, pos_);
    // Returns before place, so an empty read does not move the reader, and the data pointer of an
    // empty vector is not passed on.
    if (n == 0) return;
    place();
    reader_->read(static_cast<char*>(dst), n);
    pos_ += n;
}

std::vector<uint8_t> BlockCursor::bytes(uint64_t n, const char* what) {
    // read checks this again, but the test must also precede the allocation, so that a damaged
    // length does not first request a huge buffer.
    if (n > remaining()) fail(what, n, pos_);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    read(out.data(), n, what);
    return out;
}

const uint8_t* BlockCursor::view(uint64_t n, const char* what) {
    if (n > remaining()) fail(what, n, pos_);
    // The position advances only on success, so after a null result the caller can still read the
    // same bytes with read.
    const uint8_t* bytes = reader_->view(pos_, n);
    if (bytes != nullptr)
        pos_ += n;
    return bytes;
}

uint8_t BlockCursor::u8(const char* what) {
    uint8_t v = 0;
    read(&v, 1, what);
    return v;
}

uint16_t BlockCursor::u16(const char* what) {
    unsigned char b[2];
    read(b, 2, what);
    // Assembled byte by byte, so the result does not depend on the host's byte order: 0x34 0x12
    // gives 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int16_t BlockCursor::i16(const char* what) { return static_cast<int16_t>(u16(what)); }

uint32_t BlockCursor::u32(const char* what) {
    unsigned char b[4];
    read(b, 4, what);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int32_t BlockCursor::i32(const char* what) { return static_cast<int32_t>(u32(what)); }

uint64_t BlockCursor::u64(const char* what) {
    // Two statements fix the order of the reads; within a single expression the compiler could
    // call either u32 first, and the low half is stored first.
    const uint64_t low = u32(what);
    const uint64_t high = u32(what);
    return low | (high << 32);
}

float BlockCursor::f32(const char* what) {
    const uint32_t bits = u32(what);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double BlockCursor::f64(const char* what) {
    const uint64_t bits = u64(what);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string BlockCursor::text(uint64_t n, const char* what) {
    if (n > remaining()) fail(what, n, pos_);
    std::string s(static_cast<size_t>(n), '\0');
    read(&s[0], n, what);
    // Only trailing NULs go: "ab\0\0" becomes "ab", while "a\0b\0" keeps its inner NUL. The cursor
    // has moved past all n bytes either way.
    trimTrailingNuls(s);
    return s;
}

std::string BlockCursor::textAt(uint64_t rel, uint64_t n, const char* what) {
    if (rel == 0 || n == 0) return std::string();
    if (rel > size()) fail(what, rel, begin_);
    seek(rel, what);
    return text(n, what);
}

BlockCursor BlockCursor::window(uint64_t rel, uint64_t length, const char* what) const {
    // Testing rel first keeps size() - rel from wrapping, and comparing length with the rest
    // avoids a sum that could overflow. In a 60-byte window, rel 40 allows a length of up to 20.
    if (rel > size()) fail(what, rel, begin_);
    if (length > size() - rel) fail(what, length, begin_ + rel);
    return BlockCursor(*reader_, begin_ + rel, begin_ + rel + length);
}

void BlockCursor::requireRoom(uint64_t count, uint64_t itemSize, const char* what) const {
    // count * itemSize could overflow; compare by division instead.
    if (itemSize != 0 && count > remaining() / itemSize) fail(what, count, pos_);
}

std::vector<std::string> readOffsetListTexts(BlockCursor& c, const std::vector<uint64_t>& offsets, uint64_t end,
                                             const char* what) {
    std::vector<std::string> texts(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == 0) continue;
        uint64_t next = end;
        for (size_t j = i + 1; j < offsets.size(); ++j)
            if (offsets[j] != 0) {
                next = offsets[j];
                break;
            }
        // Also covers offsets that are not ascending, where the subtraction below would wrap. With
        // offsets 64, 0, 70, 70 and end 80, the texts are 6 bytes, empty, empty and 10 bytes long.
        if (next <= offsets[i]) continue;
        texts[i] = c.textAt(offsets[i], next - offsets[i], what);
    }
    return texts;
}

}}} // namespace MIVO::io::ZOR
