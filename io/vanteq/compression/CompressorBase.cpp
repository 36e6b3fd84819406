// The refusals of unsupported element types, shared by every compressor.
#include "io/vanteq/compression/CompressorBase.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace compression {

// Overrides that a compressor leaves alone end in one throwing helper, which builds the text from
// name_ and the operation's words; no argument is looked at, so null pointers raise the same
// std::runtime_error.
void CompressorBase::unsupported(const char* operation) const {
    // Wrapping name_ in std::string is what lets + join the texts, as two char pointers cannot be
    // added.
    MIVO_THROW(std::runtime_error(std::string(name_) + " compressor: " + operation + " not supported"));
}

void CompressorBase::CompressDouble(const double*, std::uint32_t, std::uint8_t**, std::uint32_t*) {
    unsupported("double compression");
}

// CompressZLibImpl overrides this and DecompressFloat, while CompressVLCImpl and
// CompressVariableVLI2Impl inherit the refusal.
void CompressorBase::CompressFloat(const float*, std::uint32_t, std::uint8_t**, std::uint32_t*) {
    unsupported("float compression");
}

void CompressorBase::CompressInt64(const std::int64_t*, std::uint32_t, std::uint8_t**, std::uint32_t*) {
    unsupported("int64_t compression");
}

void CompressorBase::DecompressDouble(const std::vector<std::uint8_t>&, std::vector<double>&) {
    unsupported("double decompression");
}

void CompressorBase::DecompressFloat(const std::vector<std::uint8_t>&, std::vector<float>&) {
    unsupported("float decompression");
}

// The destination vector keeps its earlier contents, being neither cleared nor resized.
void CompressorBase::DecompressInt64(const std::vector<std::uint8_t>&, std::vector<std::int64_t>&) {
    unsupported("int64_t decompression");
}

}} // namespace mivo::compression
