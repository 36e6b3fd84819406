// The DPCM/VLC compressor: its stored format byte for byte, the code-length boundaries,
// the error texts, and hostile streams that must fail fast.
#include "io/vanteq/compression/CompressVLCImpl.h"

#include "tests/io/vanteq/compression/CompressionTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using mivo::compression::CompressVLCImpl;
using mivo::test::bytes;
using mivo::test::compressInt32;
using mivo::test::compressUInt32;
using mivo::test::expectFailsFast;

// An 8-byte head, magic then count with its low byte first, precedes the code bits. 100 is an
// escape, 0x01 and 32 bits; 103 and 90 follow as the differences +3 and -13 in 6 bits each. The
// escape for 5000 begins in the middle of a byte and carries the value itself, 0x1388, not the
// difference of 4910. The 16-bit end code and four padding bits close the stream.
const std::vector<std::uint8_t> kExample = bytes({0xA3, 0xBC, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                                  0x00, 0x64, 0x9B, 0xB0, 0x10, 0x00, 0x01, 0x38, 0x80, 0x00, 0x10});

TEST(CompressVLCImpl, EncodesTheReferenceSequenceToItsStoredBytesAndBack) {
    CompressVLCImpl vlc;
    EXPECT_EQ(compressInt32(vlc, {100, 103, 90, 5000}), kExample);
    std::vector<std::int32_t> values;
    vlc.DecompressInt32(kExample, values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{100, 103, 90, 5000}));
}

// A short code here is a leading 1, four magnitude bits and a sign bit: 3 is 1 0011 0 and -13 is 1
// 1101 1. The compressor itself escapes the first value, so these streams can only be tested as
// literal bytes.
TEST(CompressVLCImpl, DecodesStreamsWhoseFirstValueIsADifferenceFromZero) {
    // The running value starts at 0, so a stream need not open with an escape: +3 (100110)
    // then the end code, 22 bits in 3 bytes; and +3, -13 (111011) and the end code in 4 bytes.
    const struct {
        std::vector<std::uint8_t> data;
        std::vector<std::int32_t> values;
    } cases[] = {
        {bytes({0xA3, 0xBC, 0, 0, 1, 0, 0, 0, 0x98, 0x00, 0x04}), {3}},
        {bytes({0xA3, 0xBC, 0, 0, 2, 0, 0, 0, 0x9B, 0xB0, 0x00, 0x10}), {3, -10}},
    };
    for (const auto& c : cases) {
        CompressVLCImpl vlc;
        std::vector<std::int32_t> values;
        vlc.DecompressInt32(c.data, values);
        EXPECT_EQ(values, c.values);
    }
}

// The magic records which call packed the data but does not bind the reader: each stream is
// decoded here through the call of the other signedness.
TEST(CompressVLCImpl, UnsignedDataCarryTheUnsignedMagicAndEitherMagicDecodes) {
    CompressVLCImpl vlc;
    const std::vector<std::uint8_t> packed = compressUInt32(vlc, {100, 103, 90, 5000});
    EXPECT_EQ(packed[0], 0xA2);
    std::vector<std::int32_t> signedValues;
    vlc.DecompressInt32(packed, signedValues);
    EXPECT_EQ(signedValues, (std::vector<std::int32_t>{100, 103, 90, 5000}));
    std::vector<std::uint32_t> unsignedValues;
    vlc.DecompressUInt32(kExample, unsignedValues);
    EXPECT_EQ(unsignedValues, (std::vector<std::uint32_t>{100, 103, 90, 5000}));
}

// Each class spans twice as many magnitudes as the one before and costs two more bits, until 2032,
// where the 40-bit escape takes over. Eight codes of L bits fill exactly L bytes, so a code one
// bit too long shows as one extra byte. For d = 16 that is 8 head bytes, 7 for the first escape
// and the end code, and 8 for the differences: 23.
TEST(CompressVLCImpl, CodeLengthsSwitchAtTheClassBoundaries) {
    // Eight differences of +d and -d after the escaped first value: 8 + 7 + L bytes in all.
    struct Case {
        std::int32_t d;
        unsigned bits;
    };
    const Case cases[] = {{0, 6},     {15, 6},    {16, 8},    {47, 8},    {48, 10},   {111, 10},
                          {112, 12},  {239, 12},  {240, 14},  {495, 14},  {496, 16},  {1007, 16},
                          {1008, 18}, {2031, 18}, {2032, 40}, {-2031, 18}, {-2032, 40}};
    for (const Case& c : cases) {
        std::vector<std::int32_t> values{7};
        // Alternating signs keep the values between 7 and 7 + d, so sixteen-bit or larger steps
        // never add up, and both signs of each magnitude are coded.
        for (int i = 0; i < 8; ++i)
            values.push_back(values.back() + (i % 2 == 0 ? c.d : -c.d));
        CompressVLCImpl vlc;
        const std::vector<std::uint8_t> packed = compressInt32(vlc, values);
        EXPECT_EQ(packed.size(), 8u + 7u + c.bits) << "difference " << c.d;
        std::vector<std::int32_t> back;
        vlc.DecompressInt32(packed, back);
        EXPECT_EQ(back, values) << "difference " << c.d;
    }
}

TEST(CompressVLCImpl, ZeroDifferencesAreSixBitsOfOneAndFiveZeros) {
    CompressVLCImpl vlc;
    // Escape 0x01 + 32 bits of 5 ends at bit 40; then 100000 and the end code.
    const std::vector<std::uint8_t> packed = compressInt32(vlc, {5, 5});
    EXPECT_EQ(packed, bytes({0xA3, 0xBC, 0, 0, 2, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x05, 0x80, 0x00, 0x04}));
}

// An empty sequence is stored as the head alone, without an end code. The magnitude of the lowest
// int32 does not fit an int32, which makes it the critical case for taking absolute values.
TEST(CompressVLCImpl, EdgeSequencesRoundTrip) {
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::vector<std::int32_t>> cases = {
        {},
        {42},
        {lo},
        {hi, lo},         // wraps to a difference of +1
        {0, lo, 0},       // magnitude 2^31 is escaped
        {-1, 0, -1, hi},
        std::vector<std::int32_t>(1000, 3),
    };
    for (const auto& values : cases) {
        CompressVLCImpl vlc;
        const std::vector<std::uint8_t> packed = compressInt32(vlc, values);
        if (values.empty()) {
            EXPECT_EQ(packed.size(), 8u);
        }
        if (values.size() == 1) {
            EXPECT_EQ(packed.size(), 15u); // escape and end code: 56 bits
        }
        // Starts with leftovers so that a decoder which appends, or returns early on an empty
        // source without clearing, fails the comparison.
        std::vector<std::int32_t> back{1, 2, 3};
        vlc.DecompressInt32(packed, back);
        EXPECT_EQ(back, values);
    }
}

TEST(CompressVLCImpl, NoisyProfilesRoundTripUnsigned) {
    // The fixed seed makes each run use the same data, since the standard defines the output of
    // mt19937.
    std::mt19937 random(7);
    std::vector<std::uint32_t> values(20000);
    std::uint32_t level = 1000;
    for (std::uint32_t& v : values) {
        // Jumps below 3000 reach all the short classes and, from 2032 on, the escape; about one in
        // a hundred is a full 32-bit jump. The sums may wrap, which is defined for unsigned
        // values.
        const std::uint32_t jump = random() % 100 == 0 ? random() : random() % 3000;
        level = random() % 2 ? level + jump : level - jump;
        v = level;
    }
    CompressVLCImpl vlc;
    std::vector<std::uint32_t> back;
    vlc.DecompressUInt32(compressUInt32(vlc, values), back);
    EXPECT_EQ(back, values);
}

TEST(CompressVLCImpl, RejectsEmptyShortAndMiscountedSources) {
    CompressVLCImpl vlc;
    std::vector<std::int32_t> i32;
    std::vector<std::uint32_t> u32;
    expectFailsFast<std::invalid_argument>([&] { vlc.DecompressInt32({}, i32); },
                                           "vlc compressor: int32_t decompression invalid source data");
    expectFailsFast<std::invalid_argument>([&] { vlc.DecompressUInt32({}, u32); },
                                           "vlc compressor: uint32_t decompression invalid source data");
    expectFailsFast<std::runtime_error>([&] { vlc.DecompressInt32(bytes({0xA3, 0xBC, 0, 0, 4, 0, 0}), i32); },
                                        "!(bytesInSource >= g_compressionOffset)");
    std::vector<std::uint8_t> five = kExample;
    // Byte 4 is the low byte of the count. The stream still holds four values, so announcing five
    // or three tests a count that is too high and one that is too low.
    five[4] = 5;
    expectFailsFast<std::runtime_error>([&] { vlc.DecompressInt32(five, i32); },
                                        "!(originalSize == *integerInDestination)");
    std::vector<std::uint8_t> three = kExample;
    three[4] = 3;
    expectFailsFast<std::runtime_error>([&] { vlc.DecompressInt32(three, i32); },
                                        "!(originalSize == *integerInDestination)");
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    const std::int32_t one = 1;
    expectFailsFast<std::invalid_argument>([&] { vlc.CompressInt32(nullptr, 1, &out, &size); },
                                           "vlc compressor - invalid int32 compression input");
    // The source pointer is valid here, so the null size pointer is the only thing left to refuse.
    expectFailsFast<std::invalid_argument>(
        [&] { vlc.CompressUInt32(reinterpret_cast<const std::uint32_t*>(&one), 1, &out, nullptr); },
        "vlc compressor - invalid uint32 compression input");
}

// A wrong stream must end in the compressor's own exception, whether the count, the end code or a
// single code is at fault.
TEST(CompressVLCImpl, HostileStreamsFailFastWithTheCompressorsError) {
    const std::string mismatch = "!(originalSize == *integerInDestination)";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::string text;
    };
    std::vector<std::uint8_t> noEnd = kExample;
    // All four values are still complete and match the count, but only four zero bits follow them,
    // so a matching count does not make up for a lost end code.
    noEnd.resize(noEnd.size() - 2); // the end code's bits are gone
    std::vector<std::uint8_t> cutEscape = kExample;
    cutEscape.resize(15); // inside the escape of 5000
    std::vector<std::uint8_t> ones = bytes({0xA3, 0xBC, 0, 0, 3, 0, 0, 0});
    // Leaves 32 bytes of ones, room for 42 six-bit codes of -15 where the head announces three.
    ones.resize(40, 0xFF);
    const Case cases[] = {
        {"count far beyond the data", bytes({0xA3, 0xBC, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 1, 0, 1}),
         mismatch},
        {"no end code", noEnd, mismatch},
        {"data end inside an escape", cutEscape, mismatch},
        {"codes beyond the count", ones, mismatch},
        {"zero prefix not followed by 0x01", bytes({0xA3, 0xBC, 0, 0, 1, 0, 0, 0, 0x00, 0x02, 0, 0, 0, 0, 0}),
         "vlc compressor: malformed code stream"},
        {"count zero with garbage", bytes({0xA3, 0xBC, 0, 0, 0, 0, 0, 0, 0x9C, 0xFF, 0x12}), mismatch},
        {"only zeros", std::vector<std::uint8_t>(64, 0), "vlc compressor: malformed code stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompressVLCImpl vlc;
        std::vector<std::uint32_t> out;
        expectFailsFast<std::runtime_error>([&] { vlc.DecompressUInt32(c.data, out); }, c.text);
        // The output must not be sized from the head's count, which is 0xFFFFFFFF in the first
        // case although its stream holds one value.
        EXPECT_LT(out.capacity(), 64u);
    }
}

} // namespace
