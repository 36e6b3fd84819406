// Test-side writers of the binary records (tags, versions, string records, array
// heads); the readers are binaryio/MagicNumber.h, VersionNumber.h, ContainerRecords.h.
#pragma once

#include "binaryio/OBinaryBase.h"

#include <cstdint>
#include <string>

namespace mivo { namespace test {

inline void writeContainerCount(binaryio::OBinaryBase& out, std::uint64_t count) {
    if (out.hasLargeContainerSizes())
        out << count;
    else
        out << static_cast<std::uint32_t>(count);
}

inline void writeVersion(binaryio::OBinaryBase& out, std::uint16_t major, std::uint16_t minor) {
    out << major << minor;
}

// "CString-ASCII": count of characters plus terminator, the characters, a NUL.
inline void writeCString(binaryio::OBinaryBase& out, const std::string& text) {
    out << std::uint32_t{0xBFAB271Du};
    writeContainerCount(out, text.size() + 1);
    out.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    out << static_cast<unsigned char>(0);
}

// "std_string_ascii": 32-bit length, the characters, no terminator.
inline void writeStdString(binaryio::OBinaryBase& out, const std::string& text) {
    out << std::uint32_t{0xBFA29610u} << static_cast<std::uint32_t>(text.size());
    out.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// "CArray" head: tag 0xBFA00001 and the container count; the elements follow.
inline void writeArrayHead(binaryio::OBinaryBase& out, std::uint64_t count) {
    out << std::uint32_t{0xBFA00001u};
    writeContainerCount(out, count);
}

}} // namespace mivo::test
