// String records and array heads: both text forms, the 64-bit container mode, and
// counts from the data that the bytes left cannot back.
#include "binaryio/BinaryFailure.h"
#include "binaryio/ContainerRecords.h"
#include "binaryio/IDecompressBinary.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/OCompressBinary.h"
#include "binaryio/OHeapBinary.h"
#include "tests/support/BinaryRecordWriter.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Allocation sizes are checked only in address sanitizer builds. Elsewhere those expectations drop
// out, and the tests still check the failure texts.
#define MIVO_MEASURES_ALLOCATIONS 1
#endif

using namespace mivo::binaryio;

namespace {

// The largest single heap allocation made while a measurement runs.
class LargestAllocation {
public:
    // The counter is shared by the whole program, so creating a second instance restarts the
    // measurement of the first. Create it after the test data, or the data's own buffers are
    // counted.
    LargestAllocation() { mivo::test::largestAllocation.store(0); }
    std::size_t bytes() const { return mivo::test::largestAllocation.load(); }
};

// The string starts non-empty so that appending instead of replacing would show. The end check
// proves that the record was consumed to its last byte.
std::string readFrom(const std::vector<unsigned char>& bytes, std::int32_t flags = 1) {
    IHeapBinary in(bytes.data(), bytes.size());
    in.setFlags(flags);
    std::string text = "before";
    in >> text;
    EXPECT_TRUE(in.isEof());
    return text;
}

// Returns the failure text, or an empty string after recording a test failure, so the caller's
// comparison fails as well. Catching std::exception also covers failures that are not a
// BinaryFailure.
std::string whatOf(const std::vector<unsigned char>& bytes, std::int32_t flags = 1) {
    IHeapBinary in(bytes.data(), bytes.size());
    in.setFlags(flags);
    std::string text = "before";
    try {
        in >> text;
    } catch (const std::exception& e) {
        EXPECT_EQ("before", text) << "the string is unchanged on failure";
        return e.what();
    }
    ADD_FAILURE() << "no failure";
    return std::string();
}

// Each word takes four bytes and the tail follows without a terminator or count, so two words and
// "abc" make 11 bytes, the buffer size quoted in the messages below.
std::vector<unsigned char> bytesOf(std::initializer_list<std::uint32_t> words, const std::string& tail = "") {
    OHeapBinary out;
    for (std::uint32_t w : words)
        out << w;
    // The length comes from the string object, so nul bytes inside the tail are written too.
    out.write(reinterpret_cast<const unsigned char*>(tail.data()), tail.size());
    return out.data();
}

} // namespace

TEST(StringRecord, ReadsBothFormsAndReplacesTheText) {
    // The explicit length 8 keeps the text after the embedded nul, and 70000 characters exceed
    // what a 16-bit count could hold. Flags 2 appear with the C string form only, because the
    // other form refuses that mode.
    const struct {
        bool cString;
        std::int32_t flags;
        std::string text;
    } cases[] = {
        {true, 1, ""}, {true, 1, "hello"}, {false, 1, ""}, {false, 1, "abc"}, {true, 2, "wide counts"},
        {true, 1, std::string("with\0nul", 8)}, {true, 1, std::string(70000, 'x')}, {false, 1, std::string(70000, 'y')},
    };
    for (const auto& c : cases) {
        OHeapBinary out;
        out.setFlags(c.flags);
        if (c.cString)
            mivo::test::writeCString(out, c.text);
        else
            mivo::test::writeStdString(out, c.text);
        EXPECT_EQ(c.text, readFrom(out.data(), c.flags)) << c.text.substr(0, 20);
    }
}

TEST(StringRecord, CStringWithCountOneIsEmptyAndConsumesFiveBytesAfterTheTag) {
    // The nul is built as a one-character string, since a literal starting with a nul would
    // convert to an empty one.
    const std::vector<unsigned char> bytes = bytesOf({0xBFAB271Du, 1u}, std::string(1, '\0') + "rest");
    IHeapBinary in(bytes.data(), bytes.size());
    std::string text = "old";
    in >> text;
    EXPECT_EQ("", text);
    // Four bytes of tag, four of count and the terminator make 9; "rest" stays unread for whatever
    // follows the record.
    EXPECT_EQ(9, in.getReadPos());
}

TEST(StringRecord, FailuresAndTheirTexts) {
    // A C string's count includes its terminator: count 4 with "abc" has all its text but lacks
    // the nul, so it fails at offset 11 just as count 6 does. The other form counts text only, so
    // count 4 lacks a character. In the last case two bytes follow the tag where the count needs
    // four.
    const struct {
        std::vector<unsigned char> bytes;
        std::int32_t flags;
        const char* what;
    } cases[] = {
        {bytesOf({0x12345678u, 1u}, std::string(1, '\0')), 1,
         "Found 12345678x (<unknown number>) but expected bfab271dx (CString-ASCII): Unexpected magic number"},
        {bytesOf({0xBFA29610u, 0u}), 2, "Incompatible container size alignment: Unspecified stream error"},
        // Text bytes are read one at a time: a record cut short fails reading one byte at the end.
        {bytesOf({0xBFAB271Du, 6u}, "abc"), 1,
         "Trying to read 1 bytes from buffer of size 11 at offset 11: Binary position out of bounds"},
        {bytesOf({0xBFAB271Du, 4u}, "abc"), 1,
         "Trying to read 1 bytes from buffer of size 11 at offset 11: Binary position out of bounds"},
        {bytesOf({0xBFA29610u, 4u}, "abc"), 1,
         "Trying to read 1 bytes from buffer of size 11 at offset 11: Binary position out of bounds"},
        {bytesOf({0xBFAB271Du}, "ab"), 1,
         "Trying to read 4 bytes from buffer of size 6 at offset 4: Binary position out of bounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.what, whatOf(c.bytes, c.flags));
}

// Because the count includes the terminator, 0 describes no possible string. Subtracting one in
// 32-bit unsigned arithmetic would give 4294967295, so the reader refuses it with
// std::length_error, not with a stream failure.
TEST(StringRecord, CStringCountZeroHasNoRoomForTheTerminator) {
    const std::vector<unsigned char> bytes = bytesOf({0xBFAB271Du, 0u}, "abc");
    IHeapBinary in(bytes.data(), bytes.size());
    std::string text;
    EXPECT_THROW(in >> text, std::length_error);
}

TEST(StringRecord, HugeCountWithThreeBytesLeftFailsBeforeAllocating) {
    const struct {
        std::uint32_t tag;
        const char* what;
    } cases[] = {
        {0xBFAB271Du, "Trying to read 1 bytes from buffer of size 11 at offset 11: Binary position out of bounds"},
        {0xBFA29610u, "Trying to read 1 bytes from buffer of size 11 at offset 11: Binary position out of bounds"},
    };
#ifdef MIVO_MEASURES_ALLOCATIONS
    {
        // A control for the measurement itself: if this one-megabyte vector went unnoticed, the
        // upper limits below would pass without meaning anything.
        const LargestAllocation probe;
        std::vector<unsigned char> large(1 << 20);
        large.back() = 1;
        EXPECT_GE(probe.bytes(), std::size_t{1} << 20) << "the measurement sees allocations";
    }
#endif
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = bytesOf({c.tag, 0xFFFFFFFFu}, "abc");
        // Started after the input bytes exist, so only what the read and its failure text allocate
        // is counted.
        const LargestAllocation measure;
        EXPECT_EQ(c.what, whatOf(bytes));
#ifdef MIVO_MEASURES_ALLOCATIONS
        EXPECT_LT(measure.bytes(), 4096u);
#endif
    }
}

TEST(StringRecord, HugeCountFromAStreamOfUnknownSizeAllocatesOnlyAsDataArrives) {
    // The record claims 4294967295 bytes and holds three. Behind a decompressor the reader cannot
    // compare the count with the bytes left, so memory may grow only with the data that has
    // arrived.
    const std::vector<unsigned char> record = bytesOf({0xBFAB271Du, 0xFFFFFFFFu}, "abc");
    OHeapBinary compressed;
    {
        OCompressBinary deflater(compressed, 6, 256);
        deflater.write(record.data(), record.size());
        deflater.finish();
    }
    IHeapBinary source(compressed.data().data(), compressed.data().size());
    IDecompressBinary in(source, 256);
    std::string text;
    // Starts after the decompressor is built, which keeps its working buffers out of the figure.
    const LargestAllocation measure;
    try {
        in >> text;
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Read position: Binary position out of bounds", e.what());
    }
#ifdef MIVO_MEASURES_ALLOCATIONS
    // The limit does not depend on the claimed count; reserving room for the count up front would
    // exceed it by far.
    EXPECT_LE(measure.bytes(), 65536u + 64u);
#endif
}

TEST(ArrayHead, ReadsTheCountInTheStreamsWidthAndChecksItAgainstTheBytesLeft) {
    // With flags 1 the count takes four bytes and the head 8; with flags 2 the count takes eight
    // and the head 12.
    for (const std::int32_t flags : {1, 2}) {
        OHeapBinary out;
        out.setFlags(flags);
        mivo::test::writeArrayHead(out, 2);
        out << 1.0 << 2.0;
        IHeapBinary in(out.data().data(), out.data().size());
        in.setFlags(flags);
        EXPECT_EQ(2u, readArrayHead(in, 8)) << flags;
        // Only the head has been consumed; both doubles are still there for the caller to read.
        EXPECT_EQ(16, in.getSize() - in.getReadPos());
    }
    OHeapBinary out;
    // Three elements of 8 bytes need 24, but after the 8-byte head only 16 are left. The buffer
    // size in the message is also 24, by coincidence of 8 + 16.
    mivo::test::writeArrayHead(out, 3);
    out << 1.0 << 2.0;
    IHeapBinary in(out.data().data(), out.data().size());
    try {
        readArrayHead(in, 8);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Trying to read 24 bytes from buffer of size 24 at offset 8: Binary position out of bounds",
                     e.what());
    }
}

TEST(ArrayHead, CountWhoseByteSizeOverflowsIsRefused) {
    OHeapBinary out;
    out.setFlags(2);
    // 2^61 elements of 16 bytes are 2^65 bytes, which wraps to 0 in 64 bits and would pass a plain
    // comparison with the bytes left. The message shows the largest 64-bit value in place of the
    // product.
    mivo::test::writeArrayHead(out, std::uint64_t{1} << 61);
    IHeapBinary in(out.data().data(), out.data().size());
    in.setFlags(2);
    try {
        readArrayHead(in, 16);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Trying to read 18446744073709551615 bytes from buffer of size 12 at offset 12: Binary "
                     "position out of bounds",
                     e.what());
    }
}

TEST(ArrayHead, OtherTagIsAMismatchAgainstCArray) {
    const std::vector<unsigned char> bytes = bytesOf({0xBFA00002u, 0u});
    IHeapBinary in(bytes.data(), bytes.size());
    try {
        readArrayHead(in, 1);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Found bfa00002x (<unknown number>) but expected bfa00001x (CArray): Unexpected magic number",
                     e.what());
    }
}

TEST(ReadValues, ReadsLittleEndianArraysInOneRead) {
    OHeapBinary out;
    mivo::test::writeArrayHead(out, 3);
    out << 1.5f << -2.0f << 1e-3f;
    // The smallest value is written as a subtraction because 9223372036854775808 does not fit a
    // signed 64-bit literal.
    out << std::int64_t{-7} << std::int64_t{1} << std::int64_t{1} << std::int64_t{-9223372036854775807 - 1};
    IHeapBinary in(out.data().data(), out.data().size());
    // The head is checked against the bytes left before its count sizes the vector, so a false
    // count cannot cause a large allocation here.
    std::vector<float> floats(readArrayHead(in, sizeof(float)));
    readValues(in, floats.data(), floats.size());
    EXPECT_EQ((std::vector<float>{1.5f, -2.0f, 1e-3f}), floats);
    std::int64_t wide[3] = {};
    readValues(in, wide, 3);
    EXPECT_EQ(-7, wide[0]);
    EXPECT_EQ(1, wide[2]);
    std::int64_t last = 0;
    in >> last;
    EXPECT_EQ(std::numeric_limits<std::int64_t>::min(), last);
    try {
        // Everything is consumed by now: an 8-byte head, 12 bytes of floats and 32 of integers
        // make the 52 in the message.
        readValues(in, wide, 1);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Trying to read 8 bytes from buffer of size 52 at offset 52: Binary position out of bounds",
                     e.what());
    }
    // 2^61 values of 8 bytes are 2^64 bytes, which would wrap to a read of nothing; the count is
    // refused before the small array could be written to.
    EXPECT_THROW(readValues(in, wide, std::uint64_t{1} << 61), std::length_error);
}
