// The DPCM/VLC compressor of profile intensities: neighbouring 32-bit values stored as
// differences in codes of 6 to 18 bits, large jumps as escaped raw values.
#pragma once

#include "io/vanteq/compression/CompressorBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace compression {

// Decodes data written by the instrument software; the test-side twin of the decoder is
// the encoder of this class (Compress*), checked against fixed byte sequences in the tests.
class CompressVLCImpl : public CompressorBase {
public:
    explicit CompressVLCImpl(DecoderPath path = DecoderPath::fast) : CompressorBase("vlc", path) {}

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
    std::vector<std::uint8_t> output_;
};

}} // namespace mivo::compression
