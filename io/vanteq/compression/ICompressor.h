// The interface through which profile data of the main raw file are packed and unpacked:
// one implementation per compressor id, each supporting only some element types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace compression {

// Compression writes into a buffer owned by the compressor; the address and length handed
// out stay valid until the next compression on the same object or its destruction.
// Decompression resizes dst to the number of values and fills it. An unsupported element
// type raises std::runtime_error. Objects are used by one thread at a time.
class ICompressor {
public:
    virtual std::string GetIdString() const = 0;
    virtual std::string GetDescription() const = 0;
    // Element type codes of the raw format: 5 int32, 6 uint32, 7 int64, 9 float, 10 double.
    virtual bool IsSupportedDataType(std::uint32_t dataType) const = 0;

    virtual void CompressDouble(const double* src, std::uint32_t count, std::uint8_t** dst,
                                std::uint32_t* dstBytes) = 0;
    virtual void CompressFloat(const float* src, std::uint32_t count, std::uint8_t** dst,
                               std::uint32_t* dstBytes) = 0;
    virtual void CompressInt64(const std::int64_t* src, std::uint32_t count, std::uint8_t** dst,
                               std::uint32_t* dstBytes) = 0;
    virtual void CompressUInt32(const std::uint32_t* src, std::uint32_t count, std::uint8_t** dst,
                                std::uint32_t* dstBytes) = 0;
    virtual void CompressInt32(const std::int32_t* src, std::uint32_t count, std::uint8_t** dst,
                               std::uint32_t* dstBytes) = 0;

    virtual void DecompressDouble(const std::vector<std::uint8_t>& src, std::vector<double>& dst) = 0;
    virtual void DecompressFloat(const std::vector<std::uint8_t>& src, std::vector<float>& dst) = 0;
    virtual void DecompressInt64(const std::vector<std::uint8_t>& src, std::vector<std::int64_t>& dst) = 0;
    virtual void DecompressUInt32(const std::vector<std::uint8_t>& src, std::vector<std::uint32_t>& dst) = 0;
    virtual void DecompressInt32(const std::vector<std::uint8_t>& src, std::vector<std::int32_t>& dst) = 0;

    virtual ~ICompressor() = default;
};

}} // namespace mivo::compression
