// Fuzz target of the VLC decompressor of profile data, fast path against the checked one.
#include "fuzz/DecompressTarget.h"
#include "io/vanteq/compression/CompressVLCImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mivo::fuzz::decompressBothWays<mivo::compression::CompressVLCImpl>(data, size);
    return 0;
}
