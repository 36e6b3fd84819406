// Test-side reads of the little-endian fields of legacy calibration blocks, to
// check the bytes the block writers of
// calibration-core/legacycalibration/CalibrationBlocks.h produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace test {

inline std::uint32_t readLittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(bytes.at(at + i)) << (8 * i);
    return v;
}

inline double readF64(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(bytes.at(at + i)) << (8 * i);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}} // namespace mivo::test
