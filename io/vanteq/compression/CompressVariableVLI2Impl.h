// The VLI2 compressor of profile intensities: differences of 32-bit values in prefix-class
// codes, with single zeros in one bit and long zero runs as a count.
#pragma once

#include "io/vanteq/compression/CompressorBase.h"
#include "io/vanteq/compression/VariableCoder2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace compression {

// Decodes data written by the instrument software; the test-side twin of the decoder is
// the encoder of this class (Compress*), checked against fixed byte sequences in the tests.
class CompressVariableVLI2Impl : public CompressorBase {
public:
    explicit CompressVariableVLI2Impl(DecoderPath path = DecoderPath::fast);

    std::string GetIdString() const override;
    std::string GetDescription() const override;
    bool IsSupportedDataType(std::uint32_t dataType) const override;

    void CompressUInt32(const std::uint32_t* src, std::uint32_t count, std::uint8_t** dst,
                        std::uint32_t* dstBytes) override;
    void CompressInt32(const std::int32_t* src, std::uint32_t count, std::uint8_t** dst,
                       std::uint32_t* dstBytes) override;

    void DecompressUInt32(const std::vector<std::uint8_t>& src, std::vector<std::uint32_t>& dst) override;
    void DecompressInt32(const std::vector<std::uint8_t>& src, std::vector<std::int32_t>& dst) override;

private:
    template <class T>
    void compress(const T* src, std::uint32_t count, std::uint8_t** dst, std::uint32_t* dstBytes);
    template <class T>
    void decompress(const std::vector<std::uint8_t>& src, std::vector<T>& dst);

    std::vector<std::uint8_t> output_;
    VariableCoder2 encoder_;
    VariableCoder2 decoder_;
};

}} // namespace mivo::compression
