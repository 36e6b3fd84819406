// Fuzz target of the VLC decompressor of profile data.
#include "fuzz/DecompressTarget.h"
#include "io/vanteq/compression/CompressVLCImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mivo::compression::CompressVLCImpl compressor;
    mivo::fuzz::decompressAs(compressor, data, size);
    return 0;
}
