// Memory output stream: writes overwrite at the position and grow the vector only
// as far as they reach, so a seek back followed by a write patches in place.
#include "binaryio/OHeapBinary.h"

#include "binaryio/BinaryFailure.h"
#include "binaryio/HeapPosition.h"
#include "diagnostics/ThrowHelpers.h"

#include <cstring>
#include <stdexcept>

namespace mivo { namespace binaryio {

void OHeapBinary::clear() {
    std::vector<unsigned char>().swap(data_);
    position_ = 0;
}

void OHeapBinary::doWrite(const unsigned char* source, std::uint64_t count) {
    if (count == 0)
        return;
    const std::uint64_t room = data_.size() - position_;
    if (count > room) {
        if (count > data_.max_size() - position_)
            MIVO_THROW_LOCATED(std::length_error("OHeapBinary: write beyond the largest possible buffer"));
        data_.resize(position_ + count);
    }
    std::memcpy(data_.data() + position_, source, count);
    position_ += count;
}

std::int64_t OHeapBinary::doGetWritePos() const { return detail::asSigned(position_); }

void OHeapBinary::doSetWritePos(origin::type from, std::int64_t offset) {
    std::uint64_t target = 0;
    switch (detail::seekTarget(position_, data_.size(), from, offset, target)) {
    case detail::SeekResult::moved: position_ = target; break;
    case detail::SeekResult::outOfBounds:
        MIVO_THROW_LOCATED(BinaryFailure("Write position", make_error_code(StreamError::positionOutOfBounds)));
    case detail::SeekResult::ignored: break;
    }
}

std::int64_t OHeapBinary::doGetSize() const { return detail::asSigned(data_.size()); }

}} // namespace mivo::binaryio
