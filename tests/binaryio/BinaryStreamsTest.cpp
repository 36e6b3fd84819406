// Memory streams as the bounded cursor of every parser: reads, seeks, skips and
// writes against their bounds, the stream error category and the primitive reads.
#include "binaryio/BinaryFailure.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/OHeapBinary.h"
#include "diagnostics/StackTrace.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace mivo::binaryio;

namespace {

// These tests pin down how the memory reader and writer behave at the edges of their bounds. Many
// run a table of cases, each on a fresh stream of the same ten bytes, whose values equal their
// offsets, so that a byte tells where it came from. Failures are checked by code, exact text and
// unchanged position. The two seek tests share one helper, and the two primitive tests share one
// reading order, which the written values must follow.
const std::array<unsigned char, 10> tenBytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// The category's text as it follows the message in what(), so the read cases list only the part
// before it.
const char* const outOfBounds = ": Binary position out of bounds";

} // namespace

TEST(StreamErrorCategory, NamesItselfAndEveryCode) {
    const boost::system::error_category& category = stream_error_category();
    EXPECT_STREQ("binary io stream", category.name());
    // Error codes compare their categories by address, so every call must return the same object.
    EXPECT_EQ(&category, &stream_error_category());
    const std::vector<std::string> messages = {
        "Success",           "Unspecified stream error", "Binary position out of bounds", "Unexpected magic number",
        "Empty version number", "Unexpected version number", "End of stream",             "Invalid operation"};
    // The index is the code, so the order of the table fixes the numbering from 0 to 7; 8 and -1
    // are the nearest values outside it.
    for (int code = 0; code < static_cast<int>(messages.size()); ++code)
        EXPECT_EQ(messages[code], category.message(code)) << code;
    EXPECT_EQ("Unknown stream error", category.message(8));
    EXPECT_EQ("Unknown stream error", category.message(-1));
}

TEST(BinaryFailure, WhatIsMessageThenCategoryMessage) {
    const BinaryFailure plain("bad thing");
    EXPECT_EQ(StreamError::unspecified, plain.code().value());
    EXPECT_EQ(&stream_error_category(), &plain.code().category());
    EXPECT_STREQ("bad thing: Unspecified stream error", plain.what());

    // An empty message drops the colon as well, leaving the category's text alone.
    const BinaryFailure empty("", make_error_code(StreamError::invalidOperation));
    EXPECT_STREQ("Invalid operation", empty.what());

    const BinaryFailure fromString(std::string("Read position"), make_error_code(StreamError::positionOutOfBounds));
    EXPECT_STREQ("Read position: Binary position out of bounds", fromString.what());
    const std::runtime_error& asRuntime = fromString;
    EXPECT_STREQ(fromString.what(), asRuntime.what());
}

// The start is reached with skip, which stops at the end, so it must not exceed 10 or the expected
// position would be wrong.
struct ReadCase {
    std::uint64_t start;
    std::uint64_t count;
    const char* error; // nullptr: the read succeeds
};

TEST(IHeapBinary, ReadsExactlyOrFailsNamingCountSizeAndOffsetWithoutMoving) {
    // With position 2 and count 2^64 - 2 the sum wraps to 0, which a check of position + count
    // against the size would let through. The last row does not wrap and must fail on its size
    // alone.
    const ReadCase cases[] = {
        {0, 10, nullptr},
        {10, 0, nullptr},
        {3, 7, nullptr},
        {8, 4, "Trying to read 4 bytes from buffer of size 10 at offset 8"},
        {10, 1, "Trying to read 1 bytes from buffer of size 10 at offset 10"},
        // position + count would wrap past 2^64 here.
        {2, std::numeric_limits<std::uint64_t>::max() - 1,
         "Trying to read 18446744073709551614 bytes from buffer of size 10 at offset 2"},
        {0, std::numeric_limits<std::uint64_t>::max(),
         "Trying to read 18446744073709551615 bytes from buffer of size 10 at offset 0"},
    };
    for (const ReadCase& c : cases) {
        IHeapBinary in(tenBytes.data(), tenBytes.size());
        in.skip(c.start);
        // The filler 0xEE does not occur in the ten bytes, so a partial copy before the failure
        // would show: from offset 8 it would put 8 into got[0].
        std::vector<unsigned char> got(16, 0xEE);
        if (c.error == nullptr) {
            in.read(got.data(), c.count);
            EXPECT_EQ(static_cast<std::int64_t>(c.start + c.count), in.getReadPos());
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + c.count, tenBytes.begin() + c.start));
            continue;
        }
        try {
            in.read(got.data(), c.count);
            ADD_FAILURE() << "no failure for " << c.error;
        } catch (const BinaryFailure& e) {
            EXPECT_EQ(StreamError::positionOutOfBounds, e.code().value());
            EXPECT_EQ(std::string(c.error) + outOfBounds, e.what());
        }
        EXPECT_EQ(static_cast<std::int64_t>(c.start), in.getReadPos()) << c.error;
        EXPECT_EQ(0xEE, got[0]) << "nothing copied on failure";
    }
}

// An extraction is all or nothing: two bytes are left at offset 8, four are needed, and neither of
// the two is consumed.
TEST(IHeapBinary, PrimitiveReadShortOfTheEndKeepsThePosition) {
    IHeapBinary in(tenBytes.data(), tenBytes.size());
    in.setReadPos(origin::begin, 8);
    std::uint32_t value = 0;
    try {
        in >> value;
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Trying to read 4 bytes from buffer of size 10 at offset 8: Binary position out of bounds",
                     e.what());
    }
    EXPECT_EQ(8, in.getReadPos());
}

// Unlike read, readSome cuts a request down to what is left and returns that count: 2 of the 4
// asked for here, then 0 at the end.
TEST(IHeapBinary, ReadSomeDeliversWhatIsLeft) {
    IHeapBinary in(tenBytes.data(), tenBytes.size());
    in.skip(8);
    unsigned char got[4] = {};
    EXPECT_EQ(2u, in.readSome(got, 4));
    EXPECT_EQ(8, got[0]);
    EXPECT_EQ(9, got[1]);
    EXPECT_TRUE(in.isEof());
    // The count may exceed the size of got only because nothing is left to copy.
    EXPECT_EQ(0u, in.readSome(got, std::numeric_limits<std::uint64_t>::max()));
}

// The origin is a plain int so that the tables can also hold values that name no origin, such as 7
// and 9; the helper casts it.
struct SeekCase {
    std::int64_t start;
    int from;
    std::int64_t offset;
    std::int64_t expected; // -1: a position failure, position unchanged
};

// One seek case on a stream of the ten bytes, for the read and the write position alike:
// from c.start, a seek either lands on c.expected or raises the error and stays put.
template <class Seek, class Tell>
void expectSeek(const SeekCase& c, Seek seek, Tell tell, const char* error) {
    // This seek must succeed, so the start has to lie within the stream. A start other than 0 also
    // exposes a failed seek that rewinds the position.
    seek(origin::begin, c.start);
    if (c.expected >= 0) {
        seek(static_cast<origin::type>(c.from), c.offset);
        EXPECT_EQ(c.expected, tell()) << c.from << " " << c.offset;
        return;
    }
    try {
        seek(static_cast<origin::type>(c.from), c.offset);
        ADD_FAILURE() << "no failure for " << c.from << " " << c.offset;
    } catch (const BinaryFailure& e) {
        EXPECT_EQ(StreamError::positionOutOfBounds, e.code().value());
        EXPECT_STREQ(error, e.what());
    }
    EXPECT_EQ(c.start, tell());
}

TEST(IHeapBinary, SetReadPosStaysWithinZeroAndSize) {
    const std::int64_t minOffset = std::numeric_limits<std::int64_t>::min();
    const std::int64_t maxOffset = std::numeric_limits<std::int64_t>::max();
    // Offsets from the end count backwards, as size minus offset: 10 gives 0, while -1 would give
    // 11 and fails. The extreme values probe the arithmetic: 3 plus the maximum and 10 minus the
    // minimum both leave the signed 64-bit range, and must end as position failures rather than
    // wrap.
    const SeekCase cases[] = {
        {3, origin::begin, 0, 0},        {3, origin::begin, 10, 10},      {3, origin::begin, 11, -1},
        {3, origin::begin, -1, -1},      {3, origin::current, 7, 10},     {3, origin::current, 8, -1},
        {3, origin::current, -3, 0},     {3, origin::current, -4, -1},    {3, origin::current, maxOffset, -1},
        {3, origin::current, minOffset, -1}, {3, origin::end, 0, 10},      {3, origin::end, 10, 0},
        {3, origin::end, 11, -1},        {3, origin::end, -1, -1},        {3, origin::end, minOffset, -1},
        {3, 7, 5, 3}, // an unknown origin changes nothing
    };
    for (const SeekCase& c : cases) {
        IHeapBinary in(tenBytes.data(), tenBytes.size());
        expectSeek(
            c, [&](origin::type from, std::int64_t offset) { in.setReadPos(from, offset); },
            [&] { return in.getReadPos(); }, "Read position: Binary position out of bounds");
    }
}

// Going past the end is no error for skip, which clamps: 4 + 7 gives 10. From 4, a count of 2^64 -
// 2 would wrap to 2 if it were added before the comparison, so that row would then end at 2
// instead of 10.
TEST(IHeapBinary, SkipStopsAtTheEnd) {
    const struct {
        std::uint64_t start;
        std::uint64_t count;
        std::int64_t expected;
    } cases[] = {
        {4, 3, 7},
        {4, 6, 10},
        {4, 7, 10},
        {4, std::numeric_limits<std::uint64_t>::max() - 1, 10},
        {0, std::numeric_limits<std::uint64_t>::max(), 10},
        {10, std::numeric_limits<std::uint64_t>::max(), 10},
        {4, 0, 4},
    };
    for (const auto& c : cases) {
        IHeapBinary in(tenBytes.data(), tenBytes.size());
        in.skip(c.start);
        in.skip(c.count);
        EXPECT_EQ(c.expected, in.getReadPos()) << c.start << " + " << c.count;
        EXPECT_EQ(c.expected == 10, in.isEof());
    }
}

// 2^63 is one more than the largest signed 64-bit value, so the size cannot be reported as a
// signed number and the conversion throws. The position is still 0 and converts without trouble.
TEST(IHeapBinary, PositionsBeyondSignedRangeRaiseNumericOverflow) {
    // Never read: only the size is asked for.
    IHeapBinary in(tenBytes.data(), std::uint64_t{1} << 63);
    EXPECT_THROW(in.getSize(), boost::numeric::positive_overflow);
    EXPECT_EQ(0, in.getReadPos());
}

TEST(IHeapBinary, FailureCarriesFunctionFileAndLineButNoTrace) {
    IHeapBinary in(tenBytes.data(), tenBytes.size());
    try {
        in.setReadPos(origin::begin, 11);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        // The location is kept in the boost::exception part of the thrown object, which is reached
        // by a run-time cast. The assertion after it ends the test before a null pointer could be
        // dereferenced.
        const boost::exception* be = dynamic_cast<const boost::exception*>(&e);
        ASSERT_NE(nullptr, be);
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_function>(*be));
        const char* const* file = boost::get_error_info<boost::throw_file>(*be);
        ASSERT_NE(nullptr, file);
        // The recorded name may have directories in front of it, depending on the build, so only
        // the file name is searched for.
        EXPECT_NE(std::string::npos, std::string(*file).find("IHeapBinary.cpp"));
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_line>(*be));
        EXPECT_EQ(nullptr, boost::get_error_info<mivo::diag::StackTraceInfo>(*be));
    }
}

namespace {

// One value of each primitive type, read in this order by both primitive tests.
struct Primitives {
    // The members start at zero or false and both tests expect other values, so a member that was
    // never read makes a comparison fail.
    unsigned char u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    std::uint64_t u64 = 0;
    double f64 = 0;
    float f32 = 0;
    bool flag = false;
};

// The order of the chain is the byte layout: 1 + 2 + 4 + 4 + 8 + 8 + 4 + 1 = 32 bytes without
// padding. Changing it means changing the byte table and the write chain too.
Primitives readPrimitives(IHeapBinary& in) {
    Primitives p;
    in >> p.u8 >> p.u16 >> p.u32 >> p.i32 >> p.u64 >> p.f64 >> p.f32 >> p.flag;
    return p;
}

} // namespace

TEST(PrimitiveReads, DecodeLittleEndianValues) {
    // The table has 33 bytes, one more than the shared reader takes, for a second bool. The first
    // bool is stored as 2, which must read as true although it is not 1.
    const std::vector<unsigned char> bytes = {
        0xAB,                                           // u8
        0x34, 0x12,                                     // u16 0x1234
        0x78, 0x56, 0x34, 0x12,                         // u32 0x12345678
        0xFE, 0xFF, 0xFF, 0xFF,                         // i32 -2
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // u64
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, // double 1.5
        0x00, 0x00, 0x20, 0xC0,                         // float -2.5
        0x02, 0x00,                                     // bool true, false
    };
    IHeapBinary in(bytes.data(), bytes.size());
    const Primitives p = readPrimitives(in);
    // Starting from true, only a real read of the zero byte can make it false.
    bool no = true;
    in >> no;
    EXPECT_EQ(0xAB, p.u8);
    EXPECT_EQ(0x1234, p.u16);
    EXPECT_EQ(0x12345678u, p.u32);
    EXPECT_EQ(-2, p.i32);
    EXPECT_EQ(0x0102030405060708u, p.u64);
    EXPECT_EQ(1.5, p.f64);
    EXPECT_EQ(-2.5f, p.f32);
    EXPECT_TRUE(p.flag);
    EXPECT_FALSE(no);
    EXPECT_TRUE(in.isEof());
}

TEST(PrimitiveWrites, AreTheTwinsOfTheReads) {
    OHeapBinary out;
    // The operand types decide the widths written: a bare 7 would be an int of four bytes and
    // would shift all the values after it.
    out << static_cast<unsigned char>(7) << std::uint16_t{0x1234} << std::uint32_t{0xDEADBEEF} << std::int32_t{-5}
        << std::uint64_t{0x1122334455667788u} << 0.25 << 3.5f << true;
    IHeapBinary in(out.data().data(), out.data().size());
    const Primitives p = readPrimitives(in);
    EXPECT_EQ(7, p.u8);
    EXPECT_EQ(0x1234, p.u16);
    EXPECT_EQ(0xDEADBEEFu, p.u32);
    EXPECT_EQ(-5, p.i32);
    EXPECT_EQ(0x1122334455667788u, p.u64);
    EXPECT_EQ(0.25, p.f64);
    EXPECT_EQ(3.5f, p.f32);
    EXPECT_TRUE(p.flag);
    // Byte 0 holds the unsigned char, so the 16-bit value starts at byte 1 with its low half. The
    // round trip alone would also pass if both sides used the same wrong byte order.
    EXPECT_EQ(out.data()[1], 0x34) << "little-endian on disk";
}

TEST(OHeapBinary, WritesOverwriteAtThePositionAndGrowOnlyAsFarAsTheyReach) {
    // Three bytes written at 9 replace one and add two, giving 12; a write at 10 is a plain
    // append; an empty write at 4 changes neither content nor position.
    const struct {
        std::int64_t position;
        std::vector<unsigned char> bytes;
        std::vector<unsigned char> expected;
    } cases[] = {
        {0, {0xA, 0xB, 0xC}, {0xA, 0xB, 0xC, 3, 4, 5, 6, 7, 8, 9}},
        {9, {0xA, 0xB, 0xC}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xA, 0xB, 0xC}},
        {10, {0xA}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA}},
        {4, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        OHeapBinary out;
        out.write(tenBytes.data(), tenBytes.size());
        out.setWritePos(origin::begin, c.position);
        out.write(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.expected, out.data()) << c.position;
        EXPECT_EQ(static_cast<std::int64_t>(c.expected.size()), out.getSize());
        EXPECT_EQ(c.position + static_cast<std::int64_t>(c.bytes.size()), out.getWritePos());
    }
}

// A seek to 11 fails rather than opening a gap, so a write starts at the size at the latest and no
// unwritten bytes can arise between old and new data.
TEST(OHeapBinary, SetWritePosCannotLeaveTheWrittenBytes) {
    const SeekCase cases[] = {
        {3, origin::begin, 10, 10}, {3, origin::begin, 11, -1}, {3, origin::begin, -1, -1},
        {3, origin::current, 7, 10}, {3, origin::current, 8, -1}, {3, origin::current, -4, -1},
        {3, origin::end, 0, 10},    {3, origin::end, 10, 0},     {3, origin::end, -1, -1},
        {3, 9, 1, 3},
    };
    for (const SeekCase& c : cases) {
        OHeapBinary out;
        out.write(tenBytes.data(), tenBytes.size());
        expectSeek(
            c, [&](origin::type from, std::int64_t offset) { out.setWritePos(from, offset); },
            [&] { return out.getWritePos(); }, "Write position: Binary position out of bounds");
        // Seeking must leave the size alone, whether it succeeds, fails or names an unknown
        // origin.
        EXPECT_EQ(10, out.getSize());
    }
}

TEST(OHeapBinary, ClearReleasesTheBytesAndRewinds) {
    OHeapBinary out;
    out.write(tenBytes.data(), tenBytes.size());
    out.clear();
    EXPECT_EQ(0, out.getSize());
    EXPECT_EQ(0, out.getWritePos());
    // A capacity of 0 shows that the memory itself was given up; clearing a vector alone would
    // normally keep it.
    EXPECT_EQ(0u, out.data().capacity());
}

// The flags form a bit mask: 1 has the second bit clear, while 2 and 3 have it set, so the lowest
// bit does not affect the answer.
TEST(BinaryBase, FlagWordStartsAtOneAndBitTwoMeansLargeContainers) {
    OHeapBinary out;
    EXPECT_EQ(1, out.flags());
    EXPECT_FALSE(out.hasLargeContainerSizes());
    out.setFlags(2);
    EXPECT_TRUE(out.hasLargeContainerSizes());
    out.setFlags(3);
    EXPECT_TRUE(out.hasLargeContainerSizes());
}
