// The zlib-based compressor: round trips, interchange with zlib itself, the fixed read
// steps of decompression, and damaged or oversized streams.
#include "io/vanteq/compression/CompressZLibImpl.h"

#include "binaryio/BinaryFailure.h"
#include "tests/io/vanteq/compression/CompressionTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using mivo::compression::CompressZLibImpl;
using mivo::test::compressInt32;
using mivo::test::compressUInt32;
using mivo::test::expectFailsFast;

// Makes streams with zlib alone, so that the decompression tests do not lean on the class's own
// compressor. compress2 takes size as the room available and overwrites it with the length
// written, hence the bound before the call and the resize after it.
std::vector<std::uint8_t> zlibCompress(const void* data, std::size_t bytes, int level) {
    uLongf size = compressBound(bytes);
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, static_cast<const Bytef*>(data), bytes, level), Z_OK);
    out.resize(size);
    return out;
}

// The output has one byte more than expected: a stream that inflates to one byte too many still
// ends with Z_OK and reports its true length, so the caller's size check can show it. The spare
// byte also gives uncompress a real buffer when expected is 0.
std::vector<std::uint8_t> zlibUncompress(const std::vector<std::uint8_t>& packed, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, packed.data(), packed.size()), Z_OK);
    out.resize(size);
    return out;
}

// The seed is fixed, so each run compares the same values. The generator fills all 32 bits, so the
// cast also yields negative numbers.
std::vector<std::int32_t> sample(std::size_t n) {
    std::mt19937 random(3);
    std::vector<std::int32_t> v(n);
    for (std::int32_t& x : v)
        x = static_cast<std::int32_t>(random());
    return v;
}

TEST(CompressZLibImpl, RoundTripsOfZeroOneAndStepSizedCounts) {
    // 10000 values are 40000 bytes, exactly one read step. 10001 values spill 4 bytes into a
    // second step, and 25000 values end halfway through a third.
    for (std::size_t n : {0u, 1u, 10000u, 10001u, 25000u}) {
        const std::vector<std::int32_t> values = sample(n);
        CompressZLibImpl zlib;
        const std::vector<std::uint8_t> packed = compressInt32(zlib, values);
        EXPECT_FALSE(packed.empty()) << n; // even no values make a complete zlib stream
        // The old content must be replaced, not appended to; for n = 0 the 7 has to disappear as
        // well.
        std::vector<std::int32_t> back{7};
        zlib.DecompressInt32(packed, back);
        EXPECT_EQ(back, values) << n;

        // The same stream is read as the other integer type, since only the bytes are stored. They
        // are compared with memcmp because the element types differ, and n == 0 is let through
        // first because empty vectors may have null data pointers.
        std::vector<std::uint32_t> unsignedBack;
        zlib.DecompressUInt32(packed, unsignedBack);
        ASSERT_EQ(unsignedBack.size(), n);
        EXPECT_TRUE(n == 0 || std::memcmp(unsignedBack.data(), values.data(), 4 * n) == 0);
    }
}

TEST(CompressZLibImpl, FloatsRoundTripBitForBit) {
    const std::vector<float> values{0.0f, -1.5f, 3.9f, 1e30f, -0.0f};
    CompressZLibImpl zlib;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    zlib.CompressFloat(values.data(), static_cast<std::uint32_t>(values.size()), &data, &size);
    std::vector<float> back;
    // The compressed bytes are copied out through data and size, and the test frees nothing.
    zlib.DecompressFloat(std::vector<std::uint8_t>(data, data + size), back);
    ASSERT_EQ(back.size(), values.size());
    // Comparing bytes catches a lost sign on the last value, which == would miss because -0.0f
    // equals 0.0f.
    EXPECT_EQ(std::memcmp(back.data(), values.data(), 4 * values.size()), 0);
}

TEST(CompressZLibImpl, WritesStoredBlocksThatZlibReads) {
    const std::vector<std::int32_t> values = sample(5000);
    CompressZLibImpl zlib;
    const std::vector<std::uint8_t> packed = compressInt32(zlib, values);
    // zlib requires the two header bytes, read as one big-endian number, to be a multiple of 31:
    // 0x7801 is 30721, or 31 * 991.
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0x01); // level 0: the lowest compression level in the header
    // Stored blocks copy the input and add headers, so 5000 values can never take fewer than their
    // 20000 bytes.
    EXPECT_GE(packed.size(), values.size() * 4);
    const std::vector<std::uint8_t> raw = zlibUncompress(packed, values.size() * 4);
    ASSERT_EQ(raw.size(), values.size() * 4);
    EXPECT_EQ(std::memcmp(raw.data(), values.data(), raw.size()), 0);
}

TEST(CompressZLibImpl, ReadsDataThatZlibWroteAtAnyLevel) {
    // No value exceeds 699 * 12 = 8388, so the upper two bytes of each are zero and the levels
    // above 0 have something to compress. The 120000 bytes need several read steps.
    std::vector<std::uint32_t> values(30000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint32_t>((i % 700) * (i % 13));
    for (int level : {0, 1, 6, 9}) {
        CompressZLibImpl zlib;
        std::vector<std::uint32_t> back;
        zlib.DecompressUInt32(zlibCompress(values.data(), values.size() * 4, level), back);
        EXPECT_EQ(back, values) << "level " << level;
    }
}

TEST(CompressZLibImpl, InflatedLengthIsCutToWholeValues) {
    // 40000 bytes: a second read delivers nothing; 40003 bytes: the 3 extra bytes are dropped.
    for (std::size_t bytes : {40000u, 40003u}) {
        std::vector<std::uint8_t> raw(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            raw[i] = static_cast<std::uint8_t>(i * 7);
        CompressZLibImpl zlib;
        std::vector<std::uint32_t> back;
        zlib.DecompressUInt32(zlibCompress(raw.data(), raw.size(), 6), back);
        // 40003 / 4 leaves 10000 whole values and a remainder of 3, so both lengths must give the
        // same count.
        ASSERT_EQ(back.size(), 10000u) << bytes;
        EXPECT_EQ(std::memcmp(back.data(), raw.data(), 40000), 0);
    }
}

TEST(CompressZLibImpl, CompressingAgainReusesTheObjectsBuffer) {
    CompressZLibImpl zlib;
    const std::vector<std::uint32_t> first(100, 1);
    const std::vector<std::uint32_t> second(50, 2);
    // The first result is larger than the second, 400 bytes of input against 200, so leftover
    // bytes or a stale size from this call would show in the second stream.
    compressUInt32(zlib, first);
    const std::vector<std::uint8_t> packed = compressUInt32(zlib, second);
    std::vector<std::uint32_t> back;
    zlib.DecompressUInt32(packed, back);
    EXPECT_EQ(back, second);
}

// An empty source cannot be valid, because even zero values compress to a complete stream. Each
// decompression method names its element type in the text, so the three are checked one by one.
TEST(CompressZLibImpl, RejectsMissingArgumentsAndEmptySources) {
    CompressZLibImpl zlib;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const float f = 0;
    expectFailsFast<std::invalid_argument>([&] { zlib.CompressInt32(nullptr, 1, &data, &size); },
                                           "ZLib compressor - invalid compression input");
    expectFailsFast<std::invalid_argument>([&] { zlib.CompressFloat(&f, 1, nullptr, &size); },
                                           "ZLib compressor - invalid compression input");
    std::vector<std::int32_t> i32;
    std::vector<std::uint32_t> u32;
    std::vector<float> f32;
    expectFailsFast<std::invalid_argument>([&] { zlib.DecompressInt32({}, i32); },
                                           "ZLib compressor: int32_t decompression invalid source data");
    expectFailsFast<std::invalid_argument>([&] { zlib.DecompressUInt32({}, u32); },
                                           "ZLib compressor: uint32_t decompression invalid source data");
    expectFailsFast<std::invalid_argument>([&] { zlib.DecompressFloat({}, f32); },
                                           "ZLib compressor: float decompression invalid source data");
}

TEST(CompressZLibImpl, DamagedAndOversizedStreamsFailFast) {
    std::vector<std::uint32_t> values(50000, 9);
    std::vector<std::uint8_t> good = zlibCompress(values.data(), values.size() * 4, 6);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> flipped = good;
    // The middle byte lies in the deflate data, past the 2-byte header and before the 4-byte check
    // value.
    flipped[flipped.size() / 2] ^= 0xFF;
    std::vector<std::uint8_t> badCheck = good;
    // The last byte belongs to the Adler-32 check value, so all the data inflates before the
    // mismatch can be noticed.
    badCheck.back() ^= 0x01;
    {
        SCOPED_TRACE("not a zlib stream");
        CompressZLibImpl zlib;
        std::vector<std::uint32_t> out;
        // 0x55 fails as a zlib header at once: its low four bits give method 5, where deflate is
        // 8. Only the start of the text is compared, which leaves the detail after it open.
        expectFailsFast<std::runtime_error>([&] { zlib.DecompressUInt32(std::vector<std::uint8_t>(64, 0x55), out); },
                                            "An error occurred during zlib inflation", true);
    }
    // The three kinds of damage are noticed at different points, so only the exception type is
    // required, not a common text.
    for (const auto* damaged : {&cut, &flipped, &badCheck}) {
        SCOPED_TRACE(damaged == &cut ? "cut in half" : damaged == &flipped ? "flipped byte" : "bad check value");
        CompressZLibImpl zlib;
        std::vector<std::uint32_t> out;
        try {
            zlib.DecompressUInt32(*damaged, out);
            ADD_FAILURE() << "damaged stream decoded";
        } catch (const std::runtime_error&) {
        }
    }
    {
        SCOPED_TRACE("inflates past the expected size");
        // The stream inflates to 50000 * 4 = 200000 bytes, twice the limit given here, so an
        // intact stream must be refused for its size alone.
        CompressZLibImpl zlib(100000);
        std::vector<std::uint32_t> out;
        expectFailsFast<std::runtime_error>([&] { zlib.DecompressUInt32(good, out); },
                                            "ZLib compressor: inflated data exceed the expected size");
        // Even after the failure the output vector may not have grown out of proportion to the
        // limit.
        EXPECT_LT(out.capacity() * 4, 300000u);
    }
}

} // namespace
