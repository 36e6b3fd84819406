// Input stream over a caller-owned block of memory: the bounded cursor through
// which blobs and file blocks are parsed; it never reads outside the block.
#pragma once

#include "binaryio/IBinaryBase.h"

#include <cstdint>

namespace mivo { namespace binaryio {

class IHeapBinary : public IRanAccessBinary {
public:
    // The block is not copied; the caller keeps it alive while the stream lives.
    IHeapBinary(const unsigned char* data, std::uint64_t size);

private:
    void doRead(unsigned char* destination, std::uint64_t count) override;
    std::uint64_t doReadSome(unsigned char* destination, std::uint64_t count) override;
    void doSkip(std::uint64_t count) override;
    bool doIsEof() const override;
    std::int64_t doGetReadPos() const override;
    void doSetReadPos(origin::type from, std::int64_t offset) override;
    std::int64_t doGetSize() const override;

    const unsigned char* data_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

}} // namespace mivo::binaryio
