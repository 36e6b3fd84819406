// The body shared by the three decompressor targets: the first byte of the input picks
// the element type to decode as, the rest is the compressed stream.
#pragma once

#include "fuzz/FuzzTarget.h"
#include "io/vanteq/compression/ICompressor.h"

#include <exception>
#include <vector>

namespace mivo { namespace fuzz {

inline void decompressAs(compression::ICompressor& c, const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return;
    static const std::uint32_t types[] = {5, 6, 7, 9, 10};
    const std::uint32_t type = types[data[0] % 5];
    if (!c.IsSupportedDataType(type))
        return;
    const std::vector<std::uint8_t> src(data + 1, data + size);
    try {
        switch (type) {
        case 5: { std::vector<std::int32_t> v; c.DecompressInt32(src, v); break; }
        case 6: { std::vector<std::uint32_t> v; c.DecompressUInt32(src, v); break; }
        case 7: { std::vector<std::int64_t> v; c.DecompressInt64(src, v); break; }
        case 9: { std::vector<float> v; c.DecompressFloat(src, v); break; }
        default: { std::vector<double> v; c.DecompressDouble(src, v); break; }
        }
    } catch (const std::exception& e) {
        // A damaged stream's defined error.
        mivo::fuzz::rejected(e);
    }
}

}} // namespace mivo::fuzz
