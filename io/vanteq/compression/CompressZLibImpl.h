// The zlib-based compressor of profile data: the values' little-endian bytes as one zlib
// stream, with no head of its own; the number of values follows from the inflated length.
#pragma once

#include "binaryio/OHeapBinary.h"
#include "io/vanteq/compression/CompressorBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace mivo { namespace compression {

class CompressZLibImpl : public CompressorBase {
public:
    // Every consumer counts the bytes of a decompressed array in 32 bits, so no stream may
    // inflate to more.
    static constexpr std::uint64_t kMaxInflatedBytes = 0xFFFFFFFFu;

    explicit CompressZLibImpl(DecoderPath path = DecoderPath::fast) : CompressZLibImpl(kMaxInflatedBytes, path) {}
    // A stream that inflates to more than maxInflatedBytes fails as soon as it gets there;
    // the output grows only with what has been inflated (libdeflate's room, at most 64 MiB,
    // may be up to four times larger).
    explicit CompressZLibImpl(std::uint64_t maxInflatedBytes, DecoderPath path = DecoderPath::fast);
    ~CompressZLibImpl() override;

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
    // The whole stream in one call of libdeflate; false when it refuses the stream, which
    // then goes through zlib for zlib's verdict and text.
    template <class T>
    bool inflateWhole(const std::vector<std::uint8_t>& src, std::vector<T>& dst);

    struct DecompressorDeleter {
        void operator()(libdeflate_decompressor* d) const;
    };

    binaryio::OHeapBinary output_;
    const int compressionLevel_ = 0;
    std::uint64_t maxInflatedBytes_;
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor_;
    // Room for streams of unknown inflated length; grows, never initialised.
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::uint64_t scratchBytes_ = 0;
};

}} // namespace mivo::compression
