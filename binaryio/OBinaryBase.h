// Binary output streams: the write interface, its random-access refinement and the
// little-endian writes of primitive values, the twins of the reads in IBinaryBase.h.
#pragma once

#include "binaryio/BinaryBase.h"

#include <boost/endian/conversion.hpp>

#include <cstdint>
#include <cstring>

namespace mivo { namespace binaryio {

// Turns typed values into little-endian bytes and passes them through write to the one virtual,
// doWrite. The static type of the operand picks the overload and so the number of bytes stored,
// which means that changing a variable's type changes the format. Virtual inheritance gives a
// stream that is both input and output a single BinaryBase.
class OBinaryBase : public virtual BinaryBase {
public:
    virtual ~OBinaryBase() = default;

    void write(const unsigned char* source, std::uint64_t count) { doWrite(source, count); }

private:
    virtual void doWrite(const unsigned char* source, std::uint64_t count) = 0;
};

class ORanAccessBinary : public OBinaryBase {
public:
    std::int64_t getWritePos() const { return doGetWritePos(); }
    void setWritePos(origin::type from, std::int64_t offset) { doSetWritePos(from, offset); }
    // IRanAccessBinary has a getSize too, so a class derived from both must qualify the call,
    // though one doGetSize override serves both.
    std::int64_t getSize() const { return doGetSize(); }

private:
    virtual std::int64_t doGetWritePos() const = 0;
    virtual void doSetWritePos(origin::type from, std::int64_t offset) = 0;
    virtual std::int64_t doGetSize() const = 0;
};

namespace detail {
template <class T>
OBinaryBase& writeLittleEndian(OBinaryBase& out, T value) {
    // The std::uint32_t 0x01020304 goes out as 04 03 02 01 on any host.
    const T raw = boost::endian::native_to_little(value);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &raw, sizeof(T));
    out.write(bytes, sizeof(T));
    return out;
}

template <class Bits, class Float>
OBinaryBase& writeLittleEndianFloat(OBinaryBase& out, Float value) {
    // The memcpy below fills bits completely only if the sizes agree. Copying the pattern instead
    // of converting the number keeps it exact: 1.0f becomes 0x3F800000, stored as 00 00 80 3F.
    static_assert(sizeof(Float) == sizeof(Bits), "float and its bit pattern differ in size");
    Bits bits;
    std::memcpy(&bits, &value, sizeof(Float));
    return writeLittleEndian(out, bits);
}
} // namespace detail

inline OBinaryBase& operator<<(OBinaryBase& out, unsigned char value) {
    out.write(&value, 1);
    return out;
}
inline OBinaryBase& operator<<(OBinaryBase& out, std::uint16_t value) { return detail::writeLittleEndian(out, value); }
inline OBinaryBase& operator<<(OBinaryBase& out, std::uint32_t value) { return detail::writeLittleEndian(out, value); }
inline OBinaryBase& operator<<(OBinaryBase& out, std::int32_t value) { return detail::writeLittleEndian(out, value); }
inline OBinaryBase& operator<<(OBinaryBase& out, std::uint64_t value) { return detail::writeLittleEndian(out, value); }
inline OBinaryBase& operator<<(OBinaryBase& out, std::int64_t value) { return detail::writeLittleEndian(out, value); }
inline OBinaryBase& operator<<(OBinaryBase& out, double value) {
    // Bits comes first in the template list, so only it is named and Float is deduced.
    return detail::writeLittleEndianFloat<std::uint64_t>(out, value);
}
inline OBinaryBase& operator<<(OBinaryBase& out, float value) {
    return detail::writeLittleEndianFloat<std::uint32_t>(out, value);
}
inline OBinaryBase& operator<<(OBinaryBase& out, bool value) {
    // Without the cast the conditional is an int and would select the four-byte overload; with it
    // a bool takes one byte, 1 or 0.
    return out << static_cast<unsigned char>(value ? 1 : 0);
}

}} // namespace mivo::binaryio
