// Fuzz target of the VLI2 decompressor of profile data, fast path against the checked one.
#include "fuzz/DecompressTarget.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A zero run declares up to 2^32 values in 36 bits, and a stream that really yields
    // the count of its head is decoded whatever that count (up to the 4 GiB every consumer
    // can hold): a few bytes can thus ask for gigabytes by design. Heads beyond 2^24 values
    // are left out here to keep within the fuzzer's memory limit.
    if (size >= 9) {
        const std::uint32_t count = data[5] | (data[6] << 8) | (data[7] << 16) | (std::uint32_t(data[8]) << 24);
        if (count > (1u << 24))
            return 0;
    }
    mivo::fuzz::decompressBothWays<mivo::compression::CompressVariableVLI2Impl>(data, size);
    return 0;
}
