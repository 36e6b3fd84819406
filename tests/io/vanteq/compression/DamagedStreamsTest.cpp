// Every compressor given its own stream damaged anywhere: each byte overwritten
// or the stream cut at any length, the decompression either fails with an
// exception or gives values, quickly and without an allocation out of
// proportion to the stream.
#include "io/vanteq/compression/CompressorFactory.h"

#include "tests/io/vanteq/compression/CompressionTestUtil.h"
#include "tests/support/LargestAllocation.h"

#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

using mivo::test::largestAllocation;

const char* const kIds[] = {"4F1EA0CB-5A6A-43ED-9562-D6D873034577", "7F88E97F-2038-40ba-8F3A-FCA9A9719569",
                            "6BB2E64A-27A0-4575-A66A-4E312C8B9AD7"};

// A profile with noise, flat zero stretches and a few large peaks, so that every code class is in the stream.
std::vector<std::uint32_t> profile() {
    std::vector<std::uint32_t> v;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i % 100 < 50)
            v.push_back(0);
        else if (i % 37 == 0)
            v.push_back(0xFFFFFFF0u - (seed >> 20));
        else
            v.push_back((seed >> 16) % 200);
    }
    return v;
}

class DamagedStreams : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedStreams, EveryDamageFailsOrDecodesQuicklyWithSmallAllocations) {
    const auto compressor = mivo::compression::makeCompressor(boost::uuids::string_generator()(GetParam()));
    const std::vector<std::uint32_t> values = profile();
    const std::vector<std::uint8_t> stream = mivo::test::compressUInt32(*compressor, values);
    std::vector<std::uint32_t> out;
    compressor->DecompressUInt32(stream, out);
    ASSERT_EQ(out, values);

    // Decoding is linear in what it yields, so bounding the time bounds the output as well.
    const size_t limit = 64 * 1024 + 64 * stream.size();
    auto check = [&](const std::vector<std::uint8_t>& damaged, const std::string& name) {
        largestAllocation = 0;
        const auto start = std::chrono::steady_clock::now();
        try {
            std::vector<std::uint32_t> decoded;
            compressor->DecompressUInt32(damaged, decoded);
            EXPECT_LE(decoded.size() * sizeof(std::uint32_t), limit) << name;
        } catch (const std::exception&) {
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0) << name;
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_LE(largestAllocation.load(), limit) << name;
#endif
    };
    for (size_t cut = 0; cut < stream.size(); ++cut)
        check(std::vector<std::uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
              "cut at " + std::to_string(cut));
    for (size_t at = 0; at < stream.size(); ++at)
        for (const std::uint8_t b : {0x00, 0xFF, 0x7F, 0x80, 0x01}) {
            std::vector<std::uint8_t> damaged = stream;
            damaged[at] = b;
            check(damaged, "byte " + std::to_string(b) + " at " + std::to_string(at));
        }
}

INSTANTIATE_TEST_SUITE_P(EachCompressor, DamagedStreams, ::testing::ValuesIn(kIds),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "VLC" : info.index == 1 ? "VLI2" : "ZLib");
                         });

} // namespace
