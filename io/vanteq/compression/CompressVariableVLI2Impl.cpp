// The VLI2 framing around the coder: an 8-byte head (magic, count) before the code stream,
// and the checks of head and stream length before anything is decoded.
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"

#include "diagnostics/ThrowHelpers.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace mivo { namespace compression {

namespace {

const std::uint32_t kMagic = 0xEE77;
const std::uint64_t kHeadBytes = kCodeStreamHeadBytes;
// The coder stream is reported as whole words plus three zero bytes.
const std::uint64_t kTrailingBytes = 3;

} // namespace

CompressVariableVLI2Impl::CompressVariableVLI2Impl(DecoderPath path)
    : CompressorBase("vli2", path), encoder_(SpecialZeroTable::standard()), decoder_(SpecialZeroTable::standard()) {}

std::string CompressVariableVLI2Impl::GetIdString() const { return "7F88E97F-2038-40ba-8F3A-FCA9A9719569"; }

std::string CompressVariableVLI2Impl::GetDescription() const { return "Variable VLI2 based compressor"; }

bool CompressVariableVLI2Impl::IsSupportedDataType(std::uint32_t dataType) const {
    return dataType == 5 || dataType == 6;
}

template <class T>
void CompressVariableVLI2Impl::compress(const T* src, std::uint32_t count, std::uint8_t** dst,
                                        std::uint32_t* dstBytes) {
    if (src == nullptr || dst == nullptr || dstBytes == nullptr)
        MIVO_THROW(std::invalid_argument("vli2 compressor - invalid compression input"));
    // A raw difference costs 41 bits, the longest code per value, so 8 bytes per value
    // plus the fixed parts always suffice.
    startCodeStream(output_, kMagic, count);
    const std::uint64_t words = encoder_.encode(src, count, output_.data() + kHeadBytes);
    const std::uint64_t total = kHeadBytes + 4 * words + kTrailingBytes;
    if (total > std::numeric_limits<std::uint32_t>::max())
        MIVO_THROW(std::length_error("vli2 compressor: compressed data exceed 4 GiB"));
    std::memset(output_.data() + kHeadBytes + 4 * words, 0, kTrailingBytes);
    *dst = output_.data();
    *dstBytes = static_cast<std::uint32_t>(total);
}

template <class T>
void CompressVariableVLI2Impl::decompress(const std::vector<std::uint8_t>& src, std::vector<T>& dst) {
    if (src.size() < kHeadBytes)
        MIVO_THROW(std::runtime_error("!(bytesInSource >= g_compressionOffset)"));
    if (loadLittle32(src.data()) != kMagic)
        MIVO_THROW(std::runtime_error("!(magic == g_magicNumber)"));
    const std::uint32_t count = loadLittle32(src.data() + 4);
    // Zero runs let a few bytes declare billions of values; whoever holds the result counts
    // its bytes in 32 bits, so a count beyond that is refused before anything is decoded.
    if (std::uint64_t(count) * sizeof(T) > std::numeric_limits<std::uint32_t>::max())
        MIVO_THROW(std::runtime_error("vli2 compressor: count exceeds 4 GiB of values"));
    decoder_.decode(BitReader(src.data() + kHeadBytes, src.size() - kHeadBytes), count, dst, decoderPath());
}

void CompressVariableVLI2Impl::CompressUInt32(const std::uint32_t* src, std::uint32_t count, std::uint8_t** dst,
                                              std::uint32_t* dstBytes) {
    compress(src, count, dst, dstBytes);
}

void CompressVariableVLI2Impl::CompressInt32(const std::int32_t* src, std::uint32_t count, std::uint8_t** dst,
                                             std::uint32_t* dstBytes) {
    compress(src, count, dst, dstBytes);
}

void CompressVariableVLI2Impl::DecompressUInt32(const std::vector<std::uint8_t>& src,
                                                std::vector<std::uint32_t>& dst) {
    if (src.empty())
        MIVO_THROW(std::invalid_argument("vli2 compressor: uint32_t decompression invalid source data"));
    if (src.data() == nullptr)
        MIVO_THROW(std::invalid_argument("vli2 compressor - invalid decompression input"));
    decompress(src, dst);
}

void CompressVariableVLI2Impl::DecompressInt32(const std::vector<std::uint8_t>& src,
                                               std::vector<std::int32_t>& dst) {
    if (src.empty())
        MIVO_THROW(std::invalid_argument("vli2 compressor: int32_t decompression invalid source data"));
    if (src.data() == nullptr)
        MIVO_THROW(std::invalid_argument("vli2 compressor - invalid decompression input"));
    decompress(src, dst);
}

}} // namespace mivo::compression
