// Fuzz target of the ZLib decompressor of profile data, fast path against the checked one.
#include "fuzz/DecompressTarget.h"
#include "io/vanteq/compression/CompressZLibImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mivo::fuzz::decompressBothWays<mivo::compression::CompressZLibImpl>(data, size);
    return 0;
}
