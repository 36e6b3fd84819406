// The VLI2 compressor: its stored format byte for byte, class and run boundaries, the
// class table, the error texts, and hostile streams that must fail fast.
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"

#include "io/vanteq/compression/SpecialZeroTable.h"
#include "tests/io/vanteq/compression/CompressionTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using mivo::compression::CompressVariableVLI2Impl;
using mivo::compression::DetermineCodeAndBase;
using mivo::compression::SpecialZeroTable;
using mivo::test::bytes;
using mivo::test::compressInt32;
using mivo::test::compressUInt32;
using mivo::test::expectFailsFast;

// The 8-byte head is followed by a 32-bit table length, 0x1A or 26, and the 26 table bytes. The
// count in the head has its low byte first, whereas the table length has its high byte first.
const std::vector<std::uint8_t> kHeadAndTable =
    bytes({0x77, 0xEE, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x04, 0x05, 0x06, 0x07,
           0x09, 0x0A, 0x0B, 0x20, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x00, 0x00, 0x00, 0x01,
           0x00, 0x00, 0x00, 0x0A});

// The codes after the table take 83 bits. With the 240 bits before them they make 323, which are
// padded to eleven 32-bit words and followed by three zero bytes: 44 + 3 bytes after the head, of
// which the 17 here come after the table.
std::vector<std::uint8_t> example() {
    std::vector<std::uint8_t> all = kHeadAndTable;
    for (std::uint8_t b : bytes({0x1C, 0xC9, 0x1C, 0xC0, 0x20, 0x00, 0x02, 0x65, 0xC0, 0x00, 0x20, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00}))
        all.push_back(b);
    return all;
}

// Bit i of the coder stream (which starts after the 8-byte head), most significant first.
unsigned bitAt(const std::vector<std::uint8_t>& packed, std::size_t i) {
    return (packed.at(8 + i / 8) >> (7 - i % 8)) & 1u;
}

// Reads n bits as one number, the first bit highest; n may be at most 64, or the leading bits are
// shifted out. Reading past the data throws, because bitAt goes through at().
std::uint64_t bitsAt(const std::vector<std::uint8_t>& packed, std::size_t first, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned k = 0; k < n; ++k)
        v = (v << 1) | bitAt(packed, first + k);
    return v;
}

const std::size_t kCodesStart = 32 + 26 * 8; // after the table-length word and the table

TEST(CompressVariableVLI2Impl, EncodesTheReferenceSequenceToItsStoredBytesAndBack) {
    CompressVariableVLI2Impl vli2;
    const std::vector<std::uint8_t> packed = compressInt32(vli2, {100, 103, 90, 90, 5000});
    EXPECT_EQ(packed, example());
    std::vector<std::int32_t> values;
    vli2.DecompressInt32(example(), values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{100, 103, 90, 90, 5000}));
    std::vector<std::uint32_t> unsignedValues;
    vli2.DecompressUInt32(compressUInt32(vli2, {100, 103, 90, 90, 5000}), unsignedValues);
    EXPECT_EQ(unsignedValues, (std::vector<std::uint32_t>{100, 103, 90, 90, 5000}));
}

// A prefix of n bits is n - 1 zeros and a 1, so reading exactly n bits must give the number 1; a
// shorter prefix would give more and a longer one 0. The cases sit on both sides of each class
// border, such as 16 with 2 bits and 17 with 3.
TEST(CompressVariableVLI2Impl, MagnitudesChooseTheirClassPrefix) {
    struct Case {
        std::int32_t d;
        unsigned prefix;
    };
    const Case cases[] = {{1, 2},     {16, 2},    {17, 3},    {48, 3},    {49, 4},    {112, 4},
                          {113, 5},   {240, 5},   {241, 6},   {752, 6},   {753, 7},   {1776, 7},
                          {1777, 8},  {3824, 8},  {-3824, 8}, {3825, 9},  {-3825, 9},
                          {std::numeric_limits<std::int32_t>::min(), 9}};
    for (const Case& c : cases) {
        CompressVariableVLI2Impl vli2;
        // The running value starts at 0, so the first difference is d itself, and the return to 0
        // codes -d. For the lowest int32 that second difference wraps to the same number.
        const std::vector<std::int32_t> values{c.d, 0};
        const std::vector<std::uint8_t> packed = compressInt32(vli2, values);
        EXPECT_EQ(bitsAt(packed, kCodesStart, c.prefix), 1u) << "difference " << c.d;
        std::vector<std::int32_t> back;
        vli2.DecompressInt32(packed, back);
        EXPECT_EQ(back, values) << "difference " << c.d;
    }
}

// The 9-bit prefix is followed by the plain 32-bit two's complement difference, with no base
// subtracted and no separate sign bit. This is unlike the VLC escape, which carries the value:
// 5000 after 90 is stored as 4910 here.
TEST(CompressVariableVLI2Impl, RawDifferencesHoldTheDifferenceItself) {
    CompressVariableVLI2Impl vli2;
    const std::vector<std::uint8_t> packed = compressInt32(vli2, {std::numeric_limits<std::int32_t>::min()});
    EXPECT_EQ(bitsAt(packed, kCodesStart, 9), 1u);
    EXPECT_EQ(bitsAt(packed, kCodesStart + 9, 32), 0x80000000u);
}

// A zero difference costs one bit, while a run costs a 10-bit prefix plus a 32-bit count, 42 bits
// whatever its length. From 42 zeros on the run is no longer than the single bits, and the encoder
// switches at that tie.
TEST(CompressVariableVLI2Impl, FortyOneZerosAreSingleBitsFortyTwoARun) {
    for (unsigned run : {41u, 42u, 100000u}) {
        // One value more than the run, because the first 5 is itself a difference of 5 from the
        // starting 0.
        std::vector<std::int32_t> values(run + 1, 5);
        CompressVariableVLI2Impl vli2;
        const std::vector<std::uint8_t> packed = compressInt32(vli2, values);
        const std::size_t zeros = kCodesStart + 7; // 5 is class 1: 2 + 5 bits
        if (run == 41) {
            // Forty-one one bits; the shift has to be done in 64 bits, as the mask does not fit in
            // 32.
            EXPECT_EQ(bitsAt(packed, zeros, 41), (std::uint64_t(1) << 41) - 1);
            EXPECT_EQ(bitsAt(packed, zeros + 41, 16), 1u);
        } else {
            EXPECT_EQ(bitsAt(packed, zeros, 10), 1u);
            EXPECT_EQ(bitsAt(packed, zeros + 10, 32), run);
            EXPECT_EQ(bitsAt(packed, zeros + 42, 16), 1u);
        }
        std::vector<std::int32_t> back;
        vli2.DecompressInt32(packed, back);
        EXPECT_EQ(back, values) << run;
    }
}

// Unlike the VLC format, an empty sequence still carries the table and an end code. The old
// element in back checks that decoding clears the output.
TEST(CompressVariableVLI2Impl, EmptyInputIsTheHeadTableAndEndCode) {
    CompressVariableVLI2Impl vli2;
    const std::vector<std::uint8_t> packed = compressInt32(vli2, {});
    ASSERT_EQ(packed.size(), 8u + 32u + 3u); // 256 bits: eight words, then three zero bytes
    EXPECT_EQ(bitsAt(packed, kCodesStart, 16), 1u);
    std::vector<std::int32_t> back{1};
    vli2.DecompressInt32(packed, back);
    EXPECT_TRUE(back.empty());
}

TEST(CompressVariableVLI2Impl, NoisyProfilesWithZeroStretchesRoundTrip) {
    std::mt19937 random(11);
    std::vector<std::uint32_t> values;
    std::uint32_t level = 0;
    while (values.size() < 50000) {
        // Stretches of 0 to 79 equal values fall on both sides of the 42-zero limit, so single
        // bits and run codes both occur.
        const unsigned stretch = random() % 80;
        values.insert(values.end(), stretch, level);
        const std::uint32_t jump = random() % 50 == 0 ? random() : random() % 5000;
        level = random() % 2 ? level + jump : level - jump;
        values.push_back(level);
    }
    CompressVariableVLI2Impl vli2;
    std::vector<std::uint32_t> back;
    vli2.DecompressUInt32(compressUInt32(vli2, values), back);
    EXPECT_EQ(back, values);
}

// Upper bounds are exclusive, and classes 1 to 7 each start where the one before ends: 17 is the
// bound of class 1 and the base of class 2. The last class has base 0 because it stores the
// difference unreduced, and its bound of 2^32 needs 64 bits. Prefix length 10 belongs to no class,
// since it marks a zero run.
TEST(SpecialZeroTable, StandardTableHasTheDocumentedBasesAndBounds) {
    const SpecialZeroTable table = SpecialZeroTable::standard();
    const std::uint32_t bases[] = {0, 1, 17, 49, 113, 241, 753, 1777, 0};
    const std::uint64_t upper[] = {1, 17, 49, 113, 241, 753, 1777, 3825, std::uint64_t(1) << 32};
    ASSERT_EQ(table.classCount(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(table.base(i), bases[i]) << i;
        EXPECT_EQ(table.upperBound(i), upper[i]) << i;
        EXPECT_EQ(table.classOfPrefix(table.prefixLength(i)), static_cast<int>(i));
    }
    EXPECT_EQ(table.classOfPrefix(10), -1);
    EXPECT_EQ(table.zeroRunPrefixLength(), 10u);
}

// The two lists are read in pairs, so two entries against one cannot describe a table.
TEST(SpecialZeroTable, ListsOfDifferentLengthAreRefused) {
    expectFailsFast<std::logic_error>([] { DetermineCodeAndBase({0, 4}, {1}, true); },
                                      "representation equal managment!");
}

TEST(CompressVariableVLI2Impl, RejectsEmptyShortForeignAndMiscountedSources) {
    CompressVariableVLI2Impl vli2;
    std::vector<std::int32_t> i32;
    std::vector<std::uint32_t> u32;
    expectFailsFast<std::invalid_argument>([&] { vli2.DecompressInt32({}, i32); },
                                           "vli2 compressor: int32_t decompression invalid source data");
    expectFailsFast<std::invalid_argument>([&] { vli2.DecompressUInt32({}, u32); },
                                           "vli2 compressor: uint32_t decompression invalid source data");
    expectFailsFast<std::runtime_error>([&] { vli2.DecompressInt32(bytes({0x77, 0xEE, 0, 0, 5}), i32); },
                                        "!(bytesInSource >= g_compressionOffset)");
    std::vector<std::uint8_t> foreign = example();
    // These two bytes are the magic of signed VLC data. Both formats have an 8-byte head, so the
    // magic is what tells them apart, and the mismatch is reported before any count error.
    foreign[0] = 0xA3;
    foreign[1] = 0xBC;
    expectFailsFast<std::runtime_error>([&] { vli2.DecompressInt32(foreign, i32); }, "!(magic == g_magicNumber)");
    for (std::uint8_t count : {4, 6}) {
        std::vector<std::uint8_t> miscounted = example();
        miscounted[4] = count;
        expectFailsFast<std::runtime_error>([&] { vli2.DecompressInt32(miscounted, i32); },
                                            "!(originalSize == *integerInDestination)");
    }
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    expectFailsFast<std::invalid_argument>([&] { vli2.CompressInt32(nullptr, 1, &out, &size); },
                                           "vli2 compressor - invalid compression input");
}

// A VLI2 source from the head's count and the coder stream's bits given as text
// ('0'/'1', other characters ignored), padded to whole bytes with zero bits.
std::vector<std::uint8_t> stream(std::uint32_t count, const std::string& bitText, bool withTable = true) {
    std::vector<std::uint8_t> out = kHeadAndTable;
    // Without the table only the 8 head bytes stay, and bitText then supplies the table-length
    // word too, which lets a case give a false or cut-off length.
    out.resize(withTable ? out.size() : 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    unsigned acc = 0, n = 0;
    for (char c : bitText) {
        if (c != '0' && c != '1')
            continue;
        acc = (acc << 1) | (c == '1' ? 1u : 0u);
        if (++n == 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = n = 0;
        }
    }
    // The last bits move to the top of their byte, as the stream is read from the highest bit:
    // "111" becomes 0xE0.
    if (n > 0)
        out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
    return out;
}

std::string bits32(std::uint32_t v) {
    std::string s;
    for (int i = 31; i >= 0; --i)
        s += ((v >> i) & 1) ? '1' : '0';
    return s;
}

TEST(CompressVariableVLI2Impl, HostileStreamsFailFastWithTheCompressorsError) {
    const std::string mismatch = "!(originalSize == *integerInDestination)";
    const std::string early = "vli2 compressor: code stream ends before its end code";
    const std::string prefix = "vli2 compressor: invalid prefix in code stream";
    // Fifteen zeros and a 1, the 16-bit end code. Between it and the 10-bit run prefix, a length
    // such as 12 is invalid.
    const std::string end = "0000000000000001";
    const std::string run = "0000000001";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::string text;
    };
    // In the case of a run up to the count, the run fits and the fault comes after it, so zeros
    // written as they are met would already fill nearly 4 GiB. The run of 2^30 zeros is consistent
    // throughout, yet at four bytes a value it needs 2^32 bytes and is refused for its size. For
    // "no end code", the three values match the count, but the padding leaves only five zero bits
    // after them.
    const Case cases[] = {
        {"count far beyond the data", stream(0x3FFFFFFF, "1 01 00001" + end), mismatch},
        {"a run past the count", stream(5, run + bits32(1000) + end), mismatch},
        {"a huge run in a tiny stream", stream(0x3FFFFFFF, run + bits32(0x3FFFFFFF) + "01 000011" + end), mismatch},
        {"a run up to the count, then garbage", stream(0x3FFFFFF0, run + bits32(0x3FFFFFF0) + "000000000001"),
         prefix},
        {"a consistent run of 2^30 zeros", stream(0x40000000, run + bits32(0x40000000) + end),
         "vli2 compressor: count exceeds 4 GiB of values"},
        {"values beyond the count", stream(2, "111" + end), mismatch},
        {"no end code", stream(3, "111"), early},
        {"data end inside a raw difference", stream(1, "000000001 1111"), early},
        {"data end inside a run count", stream(1, run + "1111"), early},
        {"prefix of length 12", stream(1, "000000000001 1" + end), prefix},
        {"only zero bits", stream(1, std::string(200, '0')), prefix},
        {"table length past the data", stream(0, bits32(0xFFFFFFFF) + end, false),
         "vli2 compressor: table length past the data"},
        {"no table-length word", stream(0, "0000", false), early},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompressVariableVLI2Impl vli2;
        std::vector<std::uint32_t> out;
        expectFailsFast<std::runtime_error>([&] { vli2.DecompressUInt32(c.data, out); }, c.text);
        // Neither the announced count nor a run length may lead to a large buffer before the whole
        // stream has been checked; the limit counts values, not bytes.
        EXPECT_LT(out.capacity(), 4096u);
    }
}

} // namespace
