// The line spectrum block of the main raw file: up to six parallel vectors of peak
// properties in one of three layouts; located field by field for the reader to read.
#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class BlockCursor;

// The layout head shared by the three layouts: the offsets of the six fields relative to
// the head's first byte (0 = absent).
class LineLayoutHead {
public:
    virtual ~LineLayoutHead() = default;

    // Reads the head at the cursor; the cursor's window is the whole block.
    virtual void Read(BlockCursor& cursor) = 0;
    // For fields 0x10 to 0x15 (else std::invalid_argument "Requested field ID out of range: #"
    // and the id): seeks the reader to the field's data and returns true, or returns false
    // without moving when the field is absent. A field whose lineCount values do not end
    // inside the block raises VanteqFileFormatError before the reader moves.
    virtual bool SeekTo(mivo::io::ZORBlockedReader& reader, std::uint8_t fieldId, std::uint32_t lineCount) = 0;
    // 1 (32-bit float) or 2 (64-bit float) for a field id of 0x10 to 0x15.
    virtual std::uint32_t ValueKind(std::uint8_t fieldId) const = 0;
};

// P is the element type of field 0x10 (line index), V that of fields 0x11 to 0x15.
template <class P, class V>
class ExtendedLineBlock : public LineLayoutHead {
public:
    static const std::uint64_t HEAD_SIZE = sizeof(P) == 8 && sizeof(V) == 8 ? 44 : 40;

    void Read(BlockCursor& cursor) override;
    bool SeekTo(mivo::io::ZORBlockedReader& reader, std::uint8_t fieldId, std::uint32_t lineCount) override;
    std::uint32_t ValueKind(std::uint8_t fieldId) const override;

    std::uint32_t fieldOffset(std::uint8_t fieldId) const { return offsets_[fieldId - 0x10]; }

private:
    std::uint64_t start_ = 0;    // file offset of the head
    std::uint64_t blockEnd_ = 0; // file offset just past the block
    std::uint32_t offsets_[6] = {};
};

class LineSpectrumBlock {
public:
    static const std::uint64_t HEAD_SIZE = 52;

    // Reads the heads of the block at the reader's position and positions the reader at the
    // data of the field; returns whether the block stores it.
    bool ReadHeaderAndSeekToFieldData(mivo::io::ZORBlockedReader& reader, std::uint8_t fieldId);

    std::uint32_t layoutKind() const { return layoutKind_; }
    std::uint32_t lineCount() const { return lineCount_; }
    // Of the last lookup: 1 float or 2 double, the number of values (0 when absent) and the
    // file offset of the data (0 when absent).
    std::uint32_t valueKind() const { return valueKind_; }
    std::uint64_t valueCount() const { return valueCount_; }
    std::uint64_t dataOffset() const { return dataOffset_; }

private:
    std::uint32_t layoutKind_ = 0;
    std::uint32_t lineCount_ = 0;
    boost::shared_ptr<LineLayoutHead> layout_;
    std::uint32_t valueKind_ = 0;
    std::uint64_t valueCount_ = 0;
    std::uint64_t dataOffset_ = 0;
};

}}} // namespace MIVO::io::ZOR
