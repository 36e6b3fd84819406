// Memory input stream: every read is checked against the bytes left (never as
// position + count, which could wrap) before anything is copied.
#include "binaryio/IHeapBinary.h"

#include "binaryio/BinaryFailure.h"
#include "binaryio/HeapPosition.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstring>

namespace mivo { namespace binaryio {

// Moves one cursor, position_, over the block for reads, skips and seeks. Each change keeps it
// within [0, size_], which the unsigned size_ - position_ relies on. A failing doRead or seek
// throws with the cursor unmoved, while doReadSome and doSkip stop at the end.
IHeapBinary::IHeapBinary(const unsigned char* data, std::uint64_t size) : data_(data), size_(size) {}

void IHeapBinary::doRead(unsigned char* destination, std::uint64_t count) {
    // memcpy must not be given null pointers even for zero bytes, so an empty read returns first.
    if (count == 0)
        return;
    if (count > size_ - position_)
        MIVO_THROW_LOCATED(BinaryFailure(
            (boost::format("Trying to read %1% bytes from buffer of size %2% at offset %3%") % count % size_ %
             position_)
                .str(),
            make_error_code(StreamError::positionOutOfBounds)));
    std::memcpy(destination, data_ + position_, count);
    position_ += count;
}

std::uint64_t IHeapBinary::doReadSome(unsigned char* destination, std::uint64_t count) {
    // With size_ 10, position_ 7 and count 5, n is 3 and the cursor ends at 10.
    const std::uint64_t n = std::min(count, size_ - position_);
    if (n != 0)
        std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return n;
}

void IHeapBinary::doSkip(std::uint64_t count) {
    // Comparing with the bytes left avoids a wrapping sum, so a count with all bits set lands on
    // size_.
    position_ = count > size_ - position_ ? size_ : position_ + count;
}

bool IHeapBinary::doIsEof() const { return position_ == size_; }

std::int64_t IHeapBinary::doGetReadPos() const { return detail::asSigned(position_); }

void IHeapBinary::doSetReadPos(origin::type from, std::int64_t offset) {
    std::uint64_t target = 0;
    // An unknown origin leaves the cursor alone without an error.
    switch (detail::seekTarget(position_, size_, from, offset, target)) {
    case detail::SeekResult::moved: position_ = target; break;
    case detail::SeekResult::outOfBounds:
        MIVO_THROW_LOCATED(BinaryFailure("Read position", make_error_code(StreamError::positionOutOfBounds)));
    case detail::SeekResult::ignored: break;
    }
}

std::int64_t IHeapBinary::doGetSize() const { return detail::asSigned(size_); }

}} // namespace mivo::binaryio
