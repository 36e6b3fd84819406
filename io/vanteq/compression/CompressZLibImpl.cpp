// Compression and decompression through the zlib streams of the binary-stream layer:
// values go out at level 0 (stored blocks) and come back in fixed steps, so that the
// inflated length need not be known in advance and the output grows only with it.
#include "io/vanteq/compression/CompressZLibImpl.h"

#include "binaryio/IDecompressBinary.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/OCompressBinary.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/endian/conversion.hpp>

#include <limits>
#include <stdexcept>

namespace mivo { namespace compression {

namespace {

static_assert(boost::endian::order::native == boost::endian::order::little,
              "the stored values are little-endian and are copied as they lie in memory");

const std::uint64_t kBufferSize = 65536;
const std::uint64_t kStepValues = 10000;
const std::uint64_t kStepBytes = 4 * kStepValues;

template <class T>
struct TypeWord;
template <>
struct TypeWord<std::int32_t> {
    static constexpr const char* text = "ZLib compressor: int32_t decompression invalid source data";
};
template <>
struct TypeWord<std::uint32_t> {
    static constexpr const char* text = "ZLib compressor: uint32_t decompression invalid source data";
};
template <>
struct TypeWord<float> {
    static constexpr const char* text = "ZLib compressor: float decompression invalid source data";
};

} // namespace

CompressZLibImpl::CompressZLibImpl(std::uint64_t maxInflatedBytes)
    : CompressorBase("ZLib"), maxInflatedBytes_(maxInflatedBytes) {}

std::string CompressZLibImpl::GetIdString() const { return "6BB2E64A-27A0-4575-A66A-4E312C8B9AD7"; }

std::string CompressZLibImpl::GetDescription() const { return "ZLib based compressor"; }

bool CompressZLibImpl::IsSupportedDataType(std::uint32_t dataType) const {
    return dataType == 5 || dataType == 6 || dataType == 9;
}

template <class T>
void CompressZLibImpl::compress(const T* src, std::uint32_t count, std::uint8_t** dst, std::uint32_t* dstBytes) {
    static_assert(sizeof(T) == 4, "four bytes per value");
    if (src == nullptr || dst == nullptr || dstBytes == nullptr)
        MIVO_THROW(std::invalid_argument("ZLib compressor - invalid compression input"));
    output_.clear();
    {
        binaryio::OCompressBinary zipped(output_, compressionLevel_, kBufferSize);
        zipped.write(reinterpret_cast<const unsigned char*>(src), 4 * std::uint64_t(count));
        zipped.finish();
    }
    const std::vector<unsigned char>& bytes = output_.data();
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        MIVO_THROW(std::length_error("ZLib compressor: compressed data exceed 4 GiB"));
    *dstBytes = static_cast<std::uint32_t>(bytes.size());
    // The buffer belongs to this object; the caller only reads it until the next compression.
    *dst = bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data());
}

template <class T>
void CompressZLibImpl::decompress(const std::vector<std::uint8_t>& src, std::vector<T>& dst) {
    if (src.empty())
        MIVO_THROW(std::invalid_argument(TypeWord<T>::text));
    if (src.data() == nullptr)
        MIVO_THROW(std::invalid_argument("ZLib compressor - invalid decompression input"));
    dst.clear();
    binaryio::IHeapBinary heap(src.data(), src.size());
    binaryio::IDecompressBinary inflated(heap, kBufferSize);
    // Each step but the last delivers exactly a step's bytes, so the next one lands right
    // after the values so far; bytes that do not make a whole last value are dropped.
    std::uint64_t values = 0;
    std::uint64_t total = 0;
    for (;;) {
        dst.resize(static_cast<std::size_t>(values + kStepValues));
        const std::uint64_t got =
            inflated.readSome(reinterpret_cast<unsigned char*>(dst.data() + values), kStepBytes);
        total += got;
        if (total > maxInflatedBytes_)
            MIVO_THROW(std::runtime_error("ZLib compressor: inflated data exceed the expected size"));
        values += got / 4;
        if (got < kStepBytes)
            break;
    }
    dst.resize(static_cast<std::size_t>(values));
}

void CompressZLibImpl::CompressFloat(const float* src, std::uint32_t count, std::uint8_t** dst,
                                     std::uint32_t* dstBytes) {
    compress(src, count, dst, dstBytes);
}

void CompressZLibImpl::CompressUInt32(const std::uint32_t* src, std::uint32_t count, std::uint8_t** dst,
                                      std::uint32_t* dstBytes) {
    compress(src, count, dst, dstBytes);
}

void CompressZLibImpl::CompressInt32(const std::int32_t* src, std::uint32_t count, std::uint8_t** dst,
                                     std::uint32_t* dstBytes) {
    compress(src, count, dst, dstBytes);
}

void CompressZLibImpl::DecompressFloat(const std::vector<std::uint8_t>& src, std::vector<float>& dst) {
    decompress(src, dst);
}

void CompressZLibImpl::DecompressUInt32(const std::vector<std::uint8_t>& src, std::vector<std::uint32_t>& dst) {
    decompress(src, dst);
}

void CompressZLibImpl::DecompressInt32(const std::vector<std::uint8_t>& src, std::vector<std::int32_t>& dst) {
    decompress(src, dst);
}

}} // namespace mivo::compression
