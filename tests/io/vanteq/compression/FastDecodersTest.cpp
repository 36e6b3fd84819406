// The fast decoders held to the checked ones: on intact streams of every shape and on the
// same streams cut or overwritten anywhere, both give the same values or refuse with the
// same text. The fuzz targets do the same on arbitrary inputs.
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"

#include "tests/io/vanteq/compression/CompressionTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using mivo::compression::CompressVariableVLI2Impl;
using mivo::compression::CompressVLCImpl;
using mivo::compression::CompressZLibImpl;
using mivo::compression::DecoderPath;
using mivo::compression::ICompressor;

// The result of one decoding in a form that can be compared: either refused with the exception's
// text, or the values, never both.
struct Outcome {
    bool refused = false;
    std::string what;
    std::vector<std::uint32_t> values;
};

Outcome decode(ICompressor& c, const std::vector<std::uint8_t>& src) {
    Outcome o;
    try {
        c.DecompressUInt32(src, o.values);
    } catch (const std::exception& e) {
        o.refused = true;
        o.what = e.what();
        // A decoder may have delivered some values before it threw. Two decoders may stop at
        // different points, so partial output is dropped and only the refusal and its text count.
        o.values.clear();
    }
    return o;
}

// Checks one stream both ways; returns the fast path's outcome.
Outcome expectSameOutcome(ICompressor& fast, ICompressor& checked, const std::vector<std::uint8_t>& src,
                          const std::string& name) {
    // Both objects are used again for stream after stream, so a decoder that carried state over
    // from a refused stream would also show up as a difference.
    const Outcome a = decode(fast, src);
    const Outcome b = decode(checked, src);
    EXPECT_EQ(a.refused, b.refused) << name << ": fast \"" << a.what << "\", checked \"" << b.what << "\"";
    EXPECT_EQ(a.what, b.what) << name;
    EXPECT_TRUE(a.values == b.values) << name << ": " << a.values.size() << " against " << b.values.size()
                                      << " values";
    return a;
}

// Profiles of every shape the codes distinguish: quiet and noisy baselines, peaks whose
// flanks need the long classes and escapes, zero stretches of every run length around the
// run code's threshold, wrapping differences, and every length near the fast loop's margins.
std::vector<std::vector<std::uint32_t>> profiles() {
    // The fixed seed makes every call return the same list. Tests pick entries by index, so the
    // order matters: 0 to 80 are the short profiles, 81 to 86 the spreads, 87 the peaks, 88 to 97
    // the runs and 98 the wrapping values. Inserting a profile shifts all later ones.
    std::mt19937 random(7);
    std::vector<std::vector<std::uint32_t>> out;
    // Entry n holds n values between 40 and 63, so index and length agree. Entry 0 covers the
    // empty array.
    for (std::uint32_t n = 0; n <= 80; ++n) {
        std::vector<std::uint32_t> v(n);
        for (std::uint32_t& x : v)
            x = 40 + random() % 24;
        out.push_back(v);
    }
    // Neighbouring values differ by less than the spread: 1 gives a constant array, 70000 gives
    // steps of up to 69999 either way.
    for (const std::uint32_t spread : {1u, 30u, 100u, 2000u, 4000u, 70000u}) {
        std::vector<std::uint32_t> v(5000);
        for (std::uint32_t& x : v)
            x = 1000 + random() % spread;
        out.push_back(v);
    }
    std::vector<std::uint32_t> peaks(20000, 0);
    // The first 700 values of every 2100 are zero, the others lie between 50 and 69.
    for (std::uint32_t i = 0; i < peaks.size(); ++i)
        peaks[i] = (i / 700) % 3 == 0 ? 0 : 50 + random() % 20;
    for (int p = 0; p < 60; ++p) {
        // The centre is at most 19899 and k at most 39, so the last index touched is 19938, inside
        // the 20000 values.
        const std::uint32_t centre = random() % 19900;
        const std::uint32_t height = 100 + random() % 300000;
        // The height falls with the square of the distance from k = 20: all of it there, half at
        // 19 and 21, and 1/401 at k = 0. Overlapping peaks add up.
        for (std::uint32_t k = 0; k < 40; ++k)
            peaks[centre + k] += height / (1 + (k > 20 ? k - 20 : 20 - k) * (k > 20 ? k - 20 : 20 - k));
    }
    out.push_back(peaks);
    // The 9 followed by run more nines gives exactly run zero differences. The drop to 3 ends that
    // stretch, and 20 more threes make a second one up to the end of the stream.
    for (const std::uint32_t run : {1u, 2u, 31u, 32u, 33u, 41u, 42u, 43u, 64u, 100000u}) {
        std::vector<std::uint32_t> v{5, 9};
        v.insert(v.end(), run, 9);
        v.push_back(3);
        v.insert(v.end(), 20, 3);
        out.push_back(v);
    }
    // Differences wrap modulo 2^32: from 0 to 0xFFFFFFFF is a step of -1, from there to 1 a step
    // of +2, and from 0 to 0x80000000 the step reads the same up or down. The later values add
    // steps of +2031, +3824 and +3825.
    out.push_back({0u, 0x80000000u, 0u, 0xFFFFFFFFu, 1u, 0x7FFFFFFFu, 0x80000000u, 2031u, 4062u, 0u, 3824u, 7649u});
    return out;
}

// The kinds are numbered as in the test names below: 0 is VLC, 1 is VLI2 and anything else ZLib.
// The caller owns the new object.
std::unique_ptr<ICompressor> make(int kind, DecoderPath path) {
    if (kind == 0)
        return std::unique_ptr<ICompressor>(new CompressVLCImpl(path));
    if (kind == 1)
        return std::unique_ptr<ICompressor>(new CompressVariableVLI2Impl(path));
    return std::unique_ptr<ICompressor>(new CompressZLibImpl(path));
}

// Each compressor with the fast decoder as this processor runs it and as one without bmi
// and lzcnt would.
class FastDecoders : public ::testing::TestWithParam<std::tuple<int, DecoderPath>> {};

TEST_P(FastDecoders, DecodeEveryProfileToTheValuesTheCheckedDecoderGives) {
    const auto fast = make(std::get<0>(GetParam()), std::get<1>(GetParam()));
    const auto checked = make(std::get<0>(GetParam()), DecoderPath::checked);
    for (const std::vector<std::uint32_t>& values : profiles()) {
        const std::vector<std::uint8_t> stream = mivo::test::compressUInt32(*fast, values);
        const Outcome o = expectSameOutcome(*fast, *checked, stream, std::to_string(values.size()) + " values");
        // Two decoders that both refuse an intact stream, or both give the same wrong values,
        // would pass the comparison above, so the outcome is also held against the original
        // values.
        EXPECT_FALSE(o.refused) << o.what;
        EXPECT_TRUE(o.values == values) << values.size() << " values";
    }
}

// Neither outcome is demanded here, only agreement, because an overwritten byte may still leave a
// stream that decodes to other values.
TEST_P(FastDecoders, RefuseEveryCutOrOverwrittenStreamAsTheCheckedDecoderDoes) {
    const auto fast = make(std::get<0>(GetParam()), std::get<1>(GetParam()));
    const auto checked = make(std::get<0>(GetParam()), DecoderPath::checked);
    const std::vector<std::vector<std::uint32_t>> all = profiles();
    // These are 70 noisy values, the shortest zero run and the wrapping values.
    for (const std::size_t which : {std::size_t(70), all.size() - 11, all.size() - 1}) {
        std::vector<std::uint32_t> values = all[which];
        if (values.size() > 600)
            values.resize(600);
        const std::vector<std::uint8_t> stream = mivo::test::compressUInt32(*fast, values);
        // A cut of 0 hands both decoders an empty source. The full length is left out because that
        // stream is intact.
        for (std::size_t cut = 0; cut < stream.size(); ++cut)
            expectSameOutcome(*fast, *checked,
                              std::vector<std::uint8_t>(stream.begin(), stream.begin() + std::ptrdiff_t(cut)),
                              "cut at " + std::to_string(cut));
        for (std::size_t at = 0; at < stream.size(); ++at)
            for (const std::uint8_t b : {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x10}) {
                std::vector<std::uint8_t> damaged = stream;
                damaged[at] = b;
                expectSameOutcome(*fast, *checked, damaged, "byte " + std::to_string(b) + " at " + std::to_string(at));
            }
    }
}

// Three kinds times two paths give six cases. The checked path is not among them because each test
// builds it as the reference.
INSTANTIATE_TEST_SUITE_P(EachCompressor, FastDecoders,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(DecoderPath::fast, DecoderPath::fastBaseline)),
                         [](const ::testing::TestParamInfo<std::tuple<int, DecoderPath>>& info) {
                             const int kind = std::get<0>(info.param);
                             return std::string(kind == 0 ? "VLC" : kind == 1 ? "VLI2" : "ZLib") +
                                    (std::get<1>(info.param) == DecoderPath::fast ? "" : "Baseline");
                         });

// A zlib stream of the values with the given level and window, as other writers make them.
std::vector<std::uint8_t> deflate(const std::vector<std::uint32_t>& values, int level, int windowBits) {
    // Zeroing the structure leaves the allocator fields null, which makes zlib use its default
    // allocation functions.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound depends on the level and window just set, so it must follow deflateInit2. With
    // this much room a single Z_FINISH call completes the stream.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(values.size() * 4)) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::uint32_t*>(values.data()));
    z.avail_in = static_cast<uInt>(values.size() * 4);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // The :: is required: inside this function the plain name means the helper itself, not zlib's
    // function.
    EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(FastZLibDecoder, ReadsStreamsOfEveryLevelAndWindowAndRefusesTheirDamageWithZlibsText) {
    CompressZLibImpl fast(DecoderPath::fast);
    CompressZLibImpl checked(DecoderPath::checked);
    // Entry 86 is the spread of 70000: 5000 values, or 20000 bytes of input.
    const std::vector<std::uint32_t> values = profiles()[86];
    for (const int level : {0, 1, 6, 9})
        for (const int windowBits : {9, 12, 15}) {
            const std::string name = "level " + std::to_string(level) + ", window " + std::to_string(windowBits);
            std::vector<std::uint8_t> stream = deflate(values, level, windowBits);
            const Outcome o = expectSameOutcome(fast, checked, stream, name);
            EXPECT_TRUE(o.values == values) << name;
            std::vector<std::uint8_t> trailing = stream;
            trailing.insert(trailing.end(), {0x12, 0x34, 0x56});
            // Whether bytes after the end are accepted is left open; both paths only have to treat
            // them alike.
            expectSameOutcome(fast, checked, trailing, name + " with trailing bytes");
            std::vector<std::uint8_t> badCheck = stream;
            badCheck.back() ^= 1;
            EXPECT_TRUE(expectSameOutcome(fast, checked, badCheck, name + " with a wrong check").refused) << name;
            // Five bytes are the 4-byte check value and the last byte of the deflate data, so the
            // data itself is incomplete.
            const std::vector<std::uint8_t> cut(stream.begin(), stream.end() - 5);
            const Outcome c = expectSameOutcome(fast, checked, cut, name + " cut off");
            EXPECT_EQ(c.what, "Compressed data ends before the end of the zlib stream: End of stream") << name;
        }
}

// Room for the inflated bytes comes from the stream's size; a stream inflating to hundreds
// of times its size needs retries with more room and still decodes.
TEST(FastZLibDecoder, GrowsItsRoomForStreamsThatInflateFarBeyondTheirSize) {
    CompressZLibImpl fast(DecoderPath::fast);
    CompressZLibImpl checked(DecoderPath::checked);
    const std::vector<std::uint32_t> values(3000000, 7);
    const std::vector<std::uint8_t> stream = deflate(values, 9, 15);
    // Guards the premise: the 12000000 bytes of values must come from a stream under 60000 bytes,
    // or the decoder might succeed without growing its room.
    ASSERT_LT(stream.size() * 200, values.size() * 4);
    const Outcome o = expectSameOutcome(fast, checked, stream, "a flat array");
    EXPECT_TRUE(o.values == values);
}

} // namespace
