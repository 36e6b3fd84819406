// The bounded cursor through which every block parser reads raw-file data: a
// window [begin, end) of one file that refuses every read or move leaving it,
// so that no size, count or offset read from a file is used unchecked.
#pragma once

#include "io/vanteq/zorlib/ZORResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class BlockCursor {
public:
    // The window [begin, end) of the reader's file; it must lie within the file. The cursor stands at begin.
    BlockCursor(mivo::io::ZORBlockedReader& reader, uint64_t begin, uint64_t end);

    // Reads the resource header at the reader's position and opens the block it starts. When expectedType
    // is not NO_TYPE_CHECK the header is verified first, with the block's start offset in the message or,
    // when verifyAfterHead is set, the offset just after its head. The block must be at least headSize
    // bytes long and lie within the file. The cursor stands after the 8-byte header.
    static constexpr int NO_TYPE_CHECK = -1;
    static BlockCursor openBlock(mivo::io::ZORBlockedReader& reader, _RESOURCE_HEADER& header,
                                 uint64_t headSize, const char* blockName, int expectedType,
                                 bool verifyAfterHead = false);

    uint64_t begin() const { return begin_; }
    uint64_t end() const { return end_; }
    uint64_t size() const { return end_ - begin_; }
    // Absolute file offset of the cursor, and its distance from begin.
    uint64_t pos() const { return pos_; }
    uint64_t relPos() const { return pos_ - begin_; }
    uint64_t remaining() const { return end_ - pos_; }
    mivo::io::ZORBlockedReader& reader() const { return *reader_; }

    // Moves to begin + rel; rel may equal the window's size.
    void seek(uint64_t rel, const char* what);
    void read(void* dst, uint64_t n, const char* what);
    std::vector<uint8_t> bytes(uint64_t n, const char* what);
    // The n bytes at the cursor in place, the cursor then standing after them; null, with the
    // cursor unmoved, when the reader's file is not mapped.
    const uint8_t* view(uint64_t n, const char* what);

    uint8_t u8(const char* what);
    uint16_t u16(const char* what);
    int16_t i16(const char* what);
    uint32_t u32(const char* what);
    int32_t i32(const char* what);
    uint64_t u64(const char* what);
    float f32(const char* what);
    double f64(const char* what);

    // n bytes at the cursor, trailing NULs removed.
    std::string text(uint64_t n, const char* what);
    // The text at begin + rel of length n, read only when both are non-zero; the cursor then stands after it.
    std::string textAt(uint64_t rel, uint64_t n, const char* what);

    // The sub-window [begin + rel, begin + rel + length), which must lie within this one.
    BlockCursor window(uint64_t rel, uint64_t length, const char* what) const;

    // Raises the format error unless count items of itemSize bytes fit between the cursor and the end.
    void requireRoom(uint64_t count, uint64_t itemSize, const char* what) const;

    // The format error naming the offending value, its offset and this window.
    [[noreturn]] void fail(const std::string& what, uint64_t value, uint64_t offset) const;

private:
    void place();

    mivo::io::ZORBlockedReader* reader_;
    uint64_t begin_;
    uint64_t end_;
    uint64_t pos_;
};

// The texts of an offset list: each text runs from its offset (relative to the cursor's window) to the
// next non-zero offset of the list, or to end when there is none; an offset of 0 or a length of 0 or
// less gives the empty text.
std::vector<std::string> readOffsetListTexts(BlockCursor& c, const std::vector<uint64_t>& offsets, uint64_t end,
                                             const char* what);

}}} // namespace MIVO::io::ZOR
