// Output stream into an owned, growing byte vector: where compressed arrays and
// other encoded records are assembled before they are handed on.
#pragma once

#include "binaryio/OBinaryBase.h"

#include <cstdint>
#include <vector>

namespace mivo { namespace binaryio {

class OHeapBinary : public ORanAccessBinary {
public:
    OHeapBinary() = default;

    // Everything written so far.
    const std::vector<unsigned char>& data() const { return data_; }
    // Releases the memory and starts over at position 0.
    void clear();

private:
    void doWrite(const unsigned char* source, std::uint64_t count) override;
    std::int64_t doGetWritePos() const override;
    void doSetWritePos(origin::type from, std::int64_t offset) override;
    std::int64_t doGetSize() const override;

    std::vector<unsigned char> data_;
    std::uint64_t position_ = 0;
};

}} // namespace mivo::binaryio
