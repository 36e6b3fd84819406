// Compression and decompression through the zlib streams of the binary-stream layer:
// values go out at level 0 (stored blocks) and come back in fixed steps, so that the
// inflated length need not be known in advance and the output grows only with it.
// Decompression first tries libdeflate on the whole stream, which is several times faster;
// whatever it refuses is inflated again by zlib, whose errors are the format's.
#include "io/vanteq/compression/CompressZLibImpl.h"

#include "binaryio/IDecompressBinary.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/OCompressBinary.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/endian/conversion.hpp>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace mivo { namespace compression {

namespace {

static_assert(boost::endian::order::native == boost::endian::order::little,
              "the stored values are little-endian and are copied as they lie in memory");

const std::uint64_t kBufferSize = 65536;
const std::uint64_t kStepValues = 10000;
const std::uint64_t kStepBytes = 4 * kStepValues;

// Deflate expands at most 1032-fold (a 258-byte match per bit pair); the first try gets
// room for a four-fold expansion or what the last stream needed, each retry four times more.
const std::uint64_t kMostExpansion = 1032;
const std::uint64_t kFirstExpansion = 4;
const std::uint64_t kFirstRoomBytes = 65536;
// Beyond this the stream is left to zlib, whose output grows only with what it inflates.
const std::uint64_t kMostRoomBytes = std::uint64_t(64) << 20;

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

CompressZLibImpl::CompressZLibImpl(std::uint64_t maxInflatedBytes, DecoderPath path)
    : CompressorBase("ZLib", path), maxInflatedBytes_(maxInflatedBytes) {}

CompressZLibImpl::~CompressZLibImpl() = default;

void CompressZLibImpl::DecompressorDeleter::operator()(libdeflate_decompressor* d) const {
    libdeflate_free_decompressor(d);
}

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
    if (decoderPath() != DecoderPath::checked && inflateWhole(src, dst))
        return;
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

namespace {

// The inflated length of a zlib stream made only of stored blocks (what this compressor
// writes), read from their headers; 0 when a block is compressed or a header lies
// outside the data. libdeflate checks the blocks again, this only sizes the output.
std::uint64_t storedLength(const std::vector<std::uint8_t>& src) {
    std::uint64_t at = 2;
    std::uint64_t total = 0;
    for (;;) {
        // A stored block's three header bits are followed by padding to the byte.
        if (at + 5 > src.size() || (src[at] & 0x06) != 0)
            return 0;
        const std::uint64_t len = src[at + 1] | (std::uint64_t(src[at + 2]) << 8);
        total += len;
        if (src[at] & 0x01)
            return total;
        at += 5 + len;
    }
}

} // namespace

template <class T>
bool CompressZLibImpl::inflateWhole(const std::vector<std::uint8_t>& src, std::vector<T>& dst) {
    // A header announcing a window below 32 KiB makes zlib refuse distances beyond it, which
    // libdeflate does not check; such streams (no common writer makes them) are zlib's alone.
    if (src.size() < 2 || (src[0] >> 4) != 7)
        return false;
    if (!decompressor_) {
        decompressor_.reset(libdeflate_alloc_decompressor());
        if (!decompressor_)
            return false;
    }
    const std::uint64_t most = std::min<std::uint64_t>(maxInflatedBytes_, kMostExpansion * src.size() + 4);
    std::size_t inflated = 0;
    const std::uint64_t stored = storedLength(src);
    if (stored != 0 && stored <= most) {
        // The exact size: straight into dst. Bytes that do not make a whole last value
        // still need room, hence one value more.
        dst.resize(static_cast<std::size_t>(stored / sizeof(T) + 1));
        if (libdeflate_zlib_decompress(decompressor_.get(), src.data(), src.size(), dst.data(), stored,
                                       &inflated) != LIBDEFLATE_SUCCESS)
            return false;
        dst.resize(inflated / sizeof(T));
        return true;
    }
    // Otherwise into scratch room that is never initialised, then one copy into dst.
    std::uint64_t room = std::max<std::uint64_t>(kFirstExpansion * src.size() + kFirstRoomBytes, scratchBytes_);
    for (;;) {
        room = std::min(room, most);
        if (room > kMostRoomBytes)
            return false;
        if (room > scratchBytes_) {
            scratch_.reset(new std::uint8_t[static_cast<std::size_t>(room)]);
            scratchBytes_ = room;
        }
        const libdeflate_result result = libdeflate_zlib_decompress(decompressor_.get(), src.data(), src.size(),
                                                                    scratch_.get(), room, &inflated);
        if (result == LIBDEFLATE_SUCCESS)
            break;
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == most)
            return false;
        room *= 4;
    }
    const std::size_t values = inflated / sizeof(T);
    dst.resize(values);
    if (values != 0)
        std::memcpy(dst.data(), scratch_.get(), values * sizeof(T));
    return true;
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
