// Binary input streams: the read interface, its random-access refinement and the
// little-endian reads of primitive values that every record reader is built from.
#pragma once

#include "binaryio/BinaryBase.h"

#include <boost/endian/conversion.hpp>

#include <cstdint>
#include <cstring>

namespace mivo { namespace binaryio {

class IBinaryBase : public virtual BinaryBase {
public:
    virtual ~IBinaryBase() = default;

    // Reads exactly count bytes or raises BinaryFailure.
    void read(unsigned char* destination, std::uint64_t count) { doRead(destination, count); }
    // Reads up to count bytes; fewer only at the end of the data.
    std::uint64_t readSome(unsigned char* destination, std::uint64_t count) {
        return doReadSome(destination, count);
    }
    // Skips up to count bytes; all bits set skips to the end.
    void skip(std::uint64_t count) { doSkip(count); }
    bool isEof() const { return doIsEof(); }

private:
    virtual void doRead(unsigned char* destination, std::uint64_t count) = 0;
    virtual std::uint64_t doReadSome(unsigned char* destination, std::uint64_t count) = 0;
    virtual void doSkip(std::uint64_t count) = 0;
    virtual bool doIsEof() const = 0;
};

class IRanAccessBinary : public IBinaryBase {
public:
    std::int64_t getReadPos() const { return doGetReadPos(); }
    void setReadPos(origin::type from, std::int64_t offset) { doSetReadPos(from, offset); }
    std::int64_t getSize() const { return doGetSize(); }

private:
    virtual std::int64_t doGetReadPos() const = 0;
    virtual void doSetReadPos(origin::type from, std::int64_t offset) = 0;
    virtual std::int64_t doGetSize() const = 0;
};

namespace detail {
// One read of exactly sizeof(T) bytes, decoded from little-endian.
template <class T>
IBinaryBase& readLittleEndian(IBinaryBase& in, T& value) {
    unsigned char bytes[sizeof(T)];
    in.read(bytes, sizeof(T));
    T raw;
    std::memcpy(&raw, bytes, sizeof(T));
    value = boost::endian::little_to_native(raw);
    return in;
}

template <class Float, class Bits>
IBinaryBase& readLittleEndianFloat(IBinaryBase& in, Float& value) {
    static_assert(sizeof(Float) == sizeof(Bits), "float and its bit pattern differ in size");
    Bits bits;
    readLittleEndian(in, bits);
    std::memcpy(&value, &bits, sizeof(Float));
    return in;
}
} // namespace detail

inline IBinaryBase& operator>>(IBinaryBase& in, unsigned char& value) {
    in.read(&value, 1);
    return in;
}
inline IBinaryBase& operator>>(IBinaryBase& in, std::uint16_t& value) { return detail::readLittleEndian(in, value); }
inline IBinaryBase& operator>>(IBinaryBase& in, std::uint32_t& value) { return detail::readLittleEndian(in, value); }
inline IBinaryBase& operator>>(IBinaryBase& in, std::int32_t& value) { return detail::readLittleEndian(in, value); }
inline IBinaryBase& operator>>(IBinaryBase& in, std::uint64_t& value) { return detail::readLittleEndian(in, value); }
inline IBinaryBase& operator>>(IBinaryBase& in, std::int64_t& value) { return detail::readLittleEndian(in, value); }
inline IBinaryBase& operator>>(IBinaryBase& in, double& value) {
    return detail::readLittleEndianFloat<double, std::uint64_t>(in, value);
}
inline IBinaryBase& operator>>(IBinaryBase& in, float& value) {
    return detail::readLittleEndianFloat<float, std::uint32_t>(in, value);
}
inline IBinaryBase& operator>>(IBinaryBase& in, bool& value) {
    unsigned char byte = 0;
    in.read(&byte, 1);
    value = byte != 0;
    return in;
}

}} // namespace mivo::binaryio
