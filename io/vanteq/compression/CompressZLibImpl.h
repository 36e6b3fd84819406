// The zlib-based compressor of profile data: the values' little-endian bytes as one zlib
// stream, with no head of its own; the number of values follows from the inflated length.
#pragma once

#include "binaryio/OHeapBinary.h"
#include "io/vanteq/compression/CompressorBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace compression {

class CompressZLibImpl : public CompressorBase {
public:
    // Every consumer counts the bytes of a decompressed array in 32 bits, so no stream may
    // inflate to more.
    static constexpr std::uint64_t kMaxInflatedBytes = 0xFFFFFFFFu;

    CompressZLibImpl() : CompressZLibImpl(kMaxInflatedBytes) {}
    // A stream that inflates to more than maxInflatedBytes fails as soon as it gets there;
    // the output grows only with what has been inflated.
    explicit CompressZLibImpl(std::uint64_t maxInflatedBytes);

    std::string GetIdString() const override;
    std::string GetDescription() const override;
    bool IsSupportedDataType(std::uint32_t dataType) const override;

    void CompressFloat(const float* src, std::uint32_t count, std::uint8_t** dst,
                       std::uint32_t* dstBytes) override;
    void CompressUInt32(const std::uint32_t* src, std::uint32_t count, std::uint8_t** dst,
                        std::uint32_t* dstBytes) override;
    void CompressInt32(const std::int32_t* src, std::uint32_t count, std::uint8_t** dst,
                       std::uint32_t* dstBytes) override;

    void DecompressFloat(const std::vector<std::uint8_t>& src, std::vector<float>& dst) override;
    void DecompressUInt32(const std::vector<std::uint8_t>& src, std::vector<std::uint32_t>& dst) override;
    void DecompressInt32(const std::vector<std::uint8_t>& src, std::vector<std::int32_t>& dst) override;

private:
    template <class T>
    void compress(const T* src, std::uint32_t count, std::uint8_t** dst, std::uint32_t* dstBytes);
    template <class T>
    void decompress(const std::vector<std::uint8_t>& src, std::vector<T>& dst);

    binaryio::OHeapBinary output_;
    const int compressionLevel_ = 0;
    std::uint64_t maxInflatedBytes_;
};

}} // namespace mivo::compression
