// Output stream that deflates everything written into a zlib stream on another
// output stream; how profile arrays are compressed. Twin of IDecompressBinary.h.
#pragma once

#include "binaryio/OBinaryBase.h"

#include <cstdint>
#include <memory>

namespace mivo { namespace binaryio {

class OCompressBinary : public OBinaryBase {
public:
    // level on zlib's scale (-1 default, 0 to 9); the target must outlive the adapter
    // or at least its finish().
    OCompressBinary(OBinaryBase& target, int level, std::uint64_t bufferSize);
    // Completes the zlib stream if finish() has not; errors are dropped here, so
    // a caller that must know whether the stream is complete calls finish() first.
    ~OCompressBinary() override;

    OCompressBinary(const OCompressBinary&) = delete;
    OCompressBinary& operator=(const OCompressBinary&) = delete;

    // Flushes and completes the zlib stream, hands the flag word back to the target
    // and releases it; raises what the flush raises. Later writes are rejected.
    void finish();

private:
    void doWrite(const unsigned char* source, std::uint64_t count) override;

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}} // namespace mivo::binaryio
