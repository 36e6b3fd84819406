// The body shared by the three decompressor targets: the first byte of the input picks
// the element type to decode as, the rest is the compressed stream. Each input goes through
// the fast decoder and the checked one alone; they must give the same values or refuse
// with the same text.
#pragma once

#include "fuzz/FuzzTarget.h"
#include "io/vanteq/compression/CompressorBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace mivo { namespace fuzz {

struct DecodeOutcome {
    bool refused = false;
    std::string what;
    std::vector<std::uint8_t> bytes;
};

template <class T>
DecodeOutcome decodeOne(void (compression::ICompressor::*decompress)(const std::vector<std::uint8_t>&,
                                                                     std::vector<T>&),
                        compression::ICompressor& c, const std::vector<std::uint8_t>& src) {
    DecodeOutcome outcome;
    try {
        std::vector<T> v;
        (c.*decompress)(src, v);
        outcome.bytes.resize(v.size() * sizeof(T));
        if (!v.empty())
            std::memcpy(outcome.bytes.data(), v.data(), outcome.bytes.size());
    } catch (const std::exception& e) {
        // A damaged stream's defined error.
        mivo::fuzz::rejected(e);
        outcome.refused = true;
        outcome.what = e.what();
    }
    return outcome;
}

inline DecodeOutcome decodeAs(compression::ICompressor& c, std::uint32_t type, const std::vector<std::uint8_t>& src) {
    using compression::ICompressor;
    switch (type) {
    case 5: return decodeOne(&ICompressor::DecompressInt32, c, src);
    case 6: return decodeOne(&ICompressor::DecompressUInt32, c, src);
    case 7: return decodeOne(&ICompressor::DecompressInt64, c, src);
    case 9: return decodeOne(&ICompressor::DecompressFloat, c, src);
    default: return decodeOne(&ICompressor::DecompressDouble, c, src);
    }
}

template <class Compressor>
void decompressBothWays(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return;
    static const std::uint32_t types[] = {5, 6, 7, 9, 10};
    const std::uint32_t type = types[data[0] % 5];
    Compressor checked(compression::DecoderPath::checked);
    if (!checked.IsSupportedDataType(type))
        return;
    const std::vector<std::uint8_t> src(data + 1, data + size);
    const DecodeOutcome b = decodeAs(checked, type, src);
    // The fast decoder as this processor runs it and as one without bmi and lzcnt would.
    for (const compression::DecoderPath path :
         {compression::DecoderPath::fast, compression::DecoderPath::fastBaseline}) {
        Compressor c(path);
        const DecodeOutcome a = decodeAs(c, type, src);
        if (a.refused != b.refused || a.what != b.what || a.bytes != b.bytes) {
            std::fprintf(stderr,
                         "fast and checked decoders differ: fast%s %s \"%s\" (%zu bytes), checked %s \"%s\" (%zu bytes)\n",
                         path == compression::DecoderPath::fast ? "" : " (baseline)", a.refused ? "refused" : "decoded",
                         a.what.c_str(), a.bytes.size(), b.refused ? "refused" : "decoded", b.what.c_str(),
                         b.bytes.size());
            std::abort();
        }
    }
}

}} // namespace mivo::fuzz
