// Fuzz target of the ZLib decompressor of profile data.
#include "fuzz/DecompressTarget.h"
#include "io/vanteq/compression/CompressZLibImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mivo::compression::CompressZLibImpl compressor;
    mivo::fuzz::decompressAs(compressor, data, size);
    return 0;
}
