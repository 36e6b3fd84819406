// Test-side writer of the packed little-endian legacy calibration blocks: the
// expected bytes of a block, field by field, to compare with what a model's
// SerializeToBlob appends (the readers: calibration-core/legacycalibration/CalibrationBlocks.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace test {

class LegacyBlockBytes {
public:
    LegacyBlockBytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return le(bits, 8);
    }
    LegacyBlockBytes& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    const std::vector<unsigned char>& bytes() const { return m_bytes; }

private:
    LegacyBlockBytes& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    std::vector<unsigned char> m_bytes;
};

}} // namespace mivo::test
