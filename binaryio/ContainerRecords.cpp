// String records and array heads. Counts come from untrusted data, so a count is
// never believed further than the bytes behind it.
#include "binaryio/ContainerRecords.h"

#include "binaryio/BinaryFailure.h"
#include "binaryio/MagicNumber.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/format.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace mivo { namespace binaryio {

namespace {

// Growth step for texts read from streams of unknown length.
constexpr std::uint64_t textChunk = 65536;

const MagicNumber& cStringMagic() {
    static const MagicNumber magic("CString-ASCII");
    return magic;
}

const MagicNumber& stdStringMagic() {
    static const MagicNumber magic = MagicNumber::fromName("std_string_ascii");
    return magic;
}

const MagicNumber& arrayMagic() {
    static const MagicNumber magic(0xBFA00001u, "CArray");
    return magic;
}

bool knowsItsSize(const IBinaryBase& in) { return dynamic_cast<const IRanAccessBinary*>(&in) != nullptr; }

// Reads count bytes that requireTextBytes has let through.
std::string readText(IBinaryBase& in, std::uint64_t count) {
    std::string text;
    if (knowsItsSize(in)) {
        text.resize(count);
        in.read(reinterpret_cast<unsigned char*>(&text[0]), count);
        return text;
    }
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t step = std::min(textChunk, count - done);
        text.resize(done + step);
        in.read(reinterpret_cast<unsigned char*>(&text[done]), step);
        done += step;
    }
    return text;
}

// The characters of a string record are read one at a time, so a record that the data cannot
// back fails where the data end, with the stream's own error for one byte, after taking the
// bytes that are there. Knowing the size, this is found out before anything is allocated.
void requireTextBytes(IBinaryBase& in, std::uint64_t count) {
    const IRanAccessBinary* ranAccess = dynamic_cast<const IRanAccessBinary*>(&in);
    if (ranAccess == nullptr)
        return;
    const std::uint64_t left =
        static_cast<std::uint64_t>(ranAccess->getSize()) - static_cast<std::uint64_t>(ranAccess->getReadPos());
    if (count <= left)
        return;
    in.skip(left);
    unsigned char byte = 0;
    in.read(&byte, 1);
    // Only a stream that delivers more than its size says gets here.
    MIVO_THROW_LOCATED(BinaryFailure("String record ends beyond its stream", make_error_code(StreamError::endOfStream)));
}

} // namespace

std::uint64_t readContainerCount(IBinaryBase& in) {
    if (in.hasLargeContainerSizes()) {
        std::uint64_t count = 0;
        in >> count;
        return count;
    }
    std::uint32_t count = 0;
    in >> count;
    return count;
}

void checkBytesLeft(const IBinaryBase& in, std::uint64_t count, std::uint64_t elementBytes) {
    const IRanAccessBinary* ranAccess = dynamic_cast<const IRanAccessBinary*>(&in);
    if (ranAccess == nullptr || elementBytes == 0)
        return;
    const std::uint64_t size = static_cast<std::uint64_t>(ranAccess->getSize());
    const std::uint64_t position = static_cast<std::uint64_t>(ranAccess->getReadPos());
    const std::uint64_t left = size - position;
    if (count <= left / elementBytes)
        return;
    const std::uint64_t needed = count > std::numeric_limits<std::uint64_t>::max() / elementBytes
                                     ? std::numeric_limits<std::uint64_t>::max()
                                     : count * elementBytes;
    MIVO_THROW_LOCATED(BinaryFailure(
        (boost::format("Trying to read %1% bytes from buffer of size %2% at offset %3%") % needed % size % position)
            .str(),
        make_error_code(StreamError::positionOutOfBounds)));
}

std::uint64_t readArrayHead(IBinaryBase& in, std::uint64_t elementBytes) {
    in >> expect(arrayMagic());
    const std::uint64_t count = readContainerCount(in);
    checkBytesLeft(in, count, elementBytes);
    return count;
}

std::string readStringRecord(IBinaryBase& in) {
    MagicNumber tag;
    tag.readFrom(in);
    if (tag == stdStringMagic()) {
        if (in.hasLargeContainerSizes())
            MIVO_THROW_LOCATED(BinaryFailure("Incompatible container size alignment"));
        std::uint32_t length = 0;
        in >> length;
        requireTextBytes(in, length);
        return readText(in, length);
    }
    if (tag != cStringMagic())
        cStringMagic().assertMagicIs(tag.value());

    const std::uint64_t count = readContainerCount(in);
    if (count == 0)
        MIVO_THROW_LOCATED(std::length_error("CString-ASCII record without room for its terminator"));
    // The text and its terminator must both be there.
    requireTextBytes(in, count);
    std::string text = readText(in, count - 1);
    unsigned char terminator = 0;
    in >> terminator;
    return text;
}

}} // namespace mivo::binaryio
