// The byte image of one legacy calibration block as the writers fill it: a
// zeroed, packed, little-endian fixed part with its double arrays behind it,
// appended to a blob in one piece. The tests read it back with
// tests/calibration-core/LegacyBlockReads.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace wyrlegacy { namespace CALIBRATION {

class LegacyBlockBytes {
public:
    explicit LegacyBlockBytes(std::size_t fixedSize) : m_bytes(fixedSize, 0) {}

    void putF64(std::size_t offset, double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        putLE(offset, bits, 8);
    }
    void putI32(std::size_t offset, std::int32_t value) { putLE(offset, static_cast<std::uint32_t>(value), 4); }
    void putU32(std::size_t offset, std::uint32_t value) { putLE(offset, value, 4); }
    void putU16(std::size_t offset, std::uint16_t value) { putLE(offset, value, 2); }
    void putU8(std::size_t offset, std::uint8_t value) { m_bytes.at(offset) = value; }

    // Appends the doubles behind what the block holds so far.
    void appendF64s(const std::vector<double>& values) {
        for (const double v : values) {
            const std::size_t at = m_bytes.size();
            m_bytes.resize(at + 8);
            putF64(at, v);
        }
    }

    std::size_t size() const { return m_bytes.size(); }
    void appendTo(std::vector<unsigned char>& blob) const { blob.insert(blob.end(), m_bytes.begin(), m_bytes.end()); }

private:
    void putLE(std::size_t offset, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            m_bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
    }

    std::vector<unsigned char> m_bytes;
};

}}} // namespace mivo::wyrlegacy::CALIBRATION
