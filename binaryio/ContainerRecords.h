// Records whose length comes from the data (text strings and array heads): the
// counts are checked against the bytes that must back them before any allocation.
#pragma once

#include "binaryio/IBinaryBase.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace mivo { namespace binaryio {

// A container count: 32-bit, or 64-bit when the stream's flag word says so.
std::uint64_t readContainerCount(IBinaryBase& in);

// On a stream that knows its size, raises the stream's out-of-bounds read error
// unless count elements of elementBytes each are left; other streams are not checked
// here, so their readers must let allocation follow the data actually delivered.
void checkBytesLeft(const IBinaryBase& in, std::uint64_t count, std::uint64_t elementBytes);

// The head of an array record ("CArray", tag 0xBFA00001, then its container count);
// the count is checked against the bytes left for elements of at least elementBytes.
std::uint64_t readArrayHead(IBinaryBase& in, std::uint64_t elementBytes);

// count values of T stored back to back in little-endian order, in one read of the
// stream; the destination holds count values (check a count from the data with
// checkBytesLeft or readArrayHead first).
template <class T>
void readValues(IBinaryBase& in, T* destination, std::uint64_t count) {
    static_assert(std::is_arithmetic<T>::value, "values are numbers");
    if (count > std::numeric_limits<std::uint64_t>::max() / sizeof(T))
        MIVO_THROW_LOCATED(std::length_error("readValues: byte count exceeds 64 bits"));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(destination);
    in.read(bytes, count * sizeof(T));
    if (boost::endian::order::native != boost::endian::order::little && sizeof(T) > 1)
        for (std::uint64_t i = 0; i < count; ++i)
            std::reverse(bytes + i * sizeof(T), bytes + (i + 1) * sizeof(T));
}

// One text in either string record form ("CString-ASCII" or "std_string_ascii").
std::string readStringRecord(IBinaryBase& in);

// Replaces text with the string record read; leaves it unchanged on failure.
template <class Traits, class Allocator>
IBinaryBase& operator>>(IBinaryBase& in, std::basic_string<char, Traits, Allocator>& text) {
    const std::string read = readStringRecord(in);
    text.assign(read.data(), read.size());
    return in;
}

}} // namespace mivo::binaryio
