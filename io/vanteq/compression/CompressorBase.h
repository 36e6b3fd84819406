// What the compressors have in common below the interface: the operations on element types a
// compressor does not pack, each refused with a text that names the compressor and the type.
#pragma once

#include "io/vanteq/compression/ICompressor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace compression {

// The decoders of a compressor: the fast one, which leaves the last words of a stream and
// every damaged stream to the checked one, or the checked one alone, the reference the
// fast one is held to (same values, same refusals). fastBaseline is the fast one as it runs
// on processors without bmi and lzcnt, for holding that build to the reference as well.
enum class DecoderPath { fast, fastBaseline, checked };

// Every compressor packs int32 and uint32; double, float and int64 raise std::runtime_error
// "<name> compressor: <type> compression not supported" (likewise "decompression") unless
// the compressor overrides them.
class CompressorBase : public ICompressor {
public:
    void CompressDouble(const double* src, std::uint32_t count, std::uint8_t** dst,
                        std::uint32_t* dstBytes) override;
    void CompressFloat(const float* src, std::uint32_t count, std::uint8_t** dst,
                       std::uint32_t* dstBytes) override;
    void CompressInt64(const std::int64_t* src, std::uint32_t count, std::uint8_t** dst,
                       std::uint32_t* dstBytes) override;

    void DecompressDouble(const std::vector<std::uint8_t>& src, std::vector<double>& dst) override;
    void DecompressFloat(const std::vector<std::uint8_t>& src, std::vector<float>& dst) override;
    void DecompressInt64(const std::vector<std::uint8_t>& src, std::vector<std::int64_t>& dst) override;

protected:
    // name is the word the error texts begin with ("vlc", "vli2", "ZLib").
    explicit CompressorBase(const char* name, DecoderPath path = DecoderPath::fast) : name_(name), path_(path) {}

    DecoderPath decoderPath() const { return path_; }

private:
    [[noreturn]] void unsupported(const char* operation) const;

    const char* name_;
    DecoderPath path_;
};

}} // namespace mivo::compression
