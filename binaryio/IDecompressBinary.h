// Input stream that inflates a zlib stream read from another input stream; how
// compressed profile arrays are read back. Twin of OCompressBinary.h.
#pragma once

#include "binaryio/IBinaryBase.h"

#include <cstdint>
#include <memory>

namespace mivo { namespace binaryio {

class IDecompressBinary : public IBinaryBase {
public:
    // The source must outlive the adapter. Inflates ahead at once, so data that is
    // not a zlib stream is refused here already.
    IDecompressBinary(IBinaryBase& source, std::uint64_t bufferSize);
    // Hands the flag word back to the source.
    ~IDecompressBinary() override;

    IDecompressBinary(const IDecompressBinary&) = delete;
    IDecompressBinary& operator=(const IDecompressBinary&) = delete;

private:
    void doRead(unsigned char* destination, std::uint64_t count) override;
    std::uint64_t doReadSome(unsigned char* destination, std::uint64_t count) override;
    void doSkip(std::uint64_t count) override;
    bool doIsEof() const override;

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}} // namespace mivo::binaryio
