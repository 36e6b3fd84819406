// Fuzz target of the VLI2 decompressor of profile data.
#include "fuzz/DecompressTarget.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mivo::compression::CompressVariableVLI2Impl compressor;
    mivo::fuzz::decompressAs(compressor, data, size);
    return 0;
}
