// The compressor factory and what every compressor says about itself: ids, descriptions,
// supported element types and the texts of unsupported operations.
#include "io/vanteq/compression/CompressorFactory.h"

#include "tests/io/vanteq/compression/CompressionTestUtil.h"

#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using mivo::compression::ICompressor;
using mivo::compression::makeCompressor;
using mivo::test::expectFailsFast;

// What one compressor is expected to report. The prefix opens its error texts, and supported holds
// the type codes for which IsSupportedDataType must return true.
struct Identity {
    std::string id;
    std::string description;
    std::string prefix;
    std::vector<std::uint32_t> supported;
};

// The ids keep the exact spelling GetIdString must return, including the lower-case "40ba" in the
// second one, so their case must not be tidied up.
const Identity kCompressors[] = {
    {"4F1EA0CB-5A6A-43ED-9562-D6D873034577", "DPCM/VLC based compressor", "vlc", {5, 6}},
    {"7F88E97F-2038-40ba-8F3A-FCA9A9719569", "Variable VLI2 based compressor", "vli2", {5, 6}},
    {"6BB2E64A-27A0-4575-A66A-4E312C8B9AD7", "ZLib based compressor", "ZLib", {5, 6, 9}},
};

boost::uuids::uuid uuid(const std::string& text) { return boost::uuids::string_generator()(text); }

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(CompressorFactory, CreatesEachCompressorFromItsIdInAnyCase) {
    for (const Identity& known : kCompressors) {
        // Parsing turns each spelling into the same 16 bytes, so the caller's case is lost.
        // GetIdString must therefore give the table's spelling whichever of the three was used.
        for (const std::string& text : {known.id, lower(known.id), upper(known.id)}) {
            const boost::shared_ptr<ICompressor> c = makeCompressor(uuid(text));
            ASSERT_TRUE(c) << text;
            EXPECT_EQ(c->GetIdString(), known.id);
            EXPECT_EQ(c->GetDescription(), known.description);
        }
    }
}

TEST(CompressorFactory, RejectsAnUnknownIdNamingItInLowerCase) {
    expectFailsFast<std::runtime_error>([] { makeCompressor(boost::uuids::uuid{}); },
                                        "unknown compressor id: 00000000-0000-0000-0000-000000000000");
    // The text is built from the parsed id, so an id given in upper case comes back in lower case.
    expectFailsFast<std::runtime_error>([] { makeCompressor(uuid("ABCDEF01-2345-6789-ABCD-EF0123456789")); },
                                        "unknown compressor id: abcdef01-2345-6789-abcd-ef0123456789");
}

TEST(CompressorFactory, EachCompressorSupportsExactlyItsElementTypes) {
    for (const Identity& known : kCompressors) {
        const boost::shared_ptr<ICompressor> c = makeCompressor(uuid(known.id));
        // Running through all codes from 0 to 12, not just the listed ones, also catches a
        // compressor that claims a type it should not.
        for (std::uint32_t type = 0; type <= 12; ++type) {
            const bool expected =
                std::find(known.supported.begin(), known.supported.end(), type) != known.supported.end();
            EXPECT_EQ(c->IsSupportedDataType(type), expected) << known.prefix << " type " << type;
        }
    }
}

// The arguments are otherwise usable, with real addresses and a count of 1, so the operation
// itself is the only reason left to refuse. The expected texts are put together from the prefix,
// for example "vlc compressor: double compression not supported".
TEST(CompressorFactory, UnsupportedOperationsNameTheCompressorAndType) {
    for (const Identity& known : kCompressors) {
        const boost::shared_ptr<ICompressor> c = makeCompressor(uuid(known.id));
        std::uint8_t* out = nullptr;
        std::uint32_t size = 0;
        const double d = 0;
        const float f = 0;
        const std::int64_t i = 0;
        // The source is not empty because an empty one has an error text of its own in the ZLib
        // compressor, which could hide the text expected here.
        const std::vector<std::uint8_t> src(16, 0);
        std::vector<double> vd;
        std::vector<float> vf;
        std::vector<std::int64_t> vi;
        const std::string p = known.prefix + " compressor: ";
        expectFailsFast<std::runtime_error>([&] { c->CompressDouble(&d, 1, &out, &size); },
                                            p + "double compression not supported");
        expectFailsFast<std::runtime_error>([&] { c->CompressInt64(&i, 1, &out, &size); },
                                            p + "int64_t compression not supported");
        expectFailsFast<std::runtime_error>([&] { c->DecompressDouble(src, vd); },
                                            p + "double decompression not supported");
        expectFailsFast<std::runtime_error>([&] { c->DecompressInt64(src, vi); },
                                            p + "int64_t decompression not supported");
        // Code 9 is float. The ZLib compressor supports it, so these calls would not give the
        // unsupported text there and are made for the other two only.
        if (!c->IsSupportedDataType(9)) {
            expectFailsFast<std::runtime_error>([&] { c->CompressFloat(&f, 1, &out, &size); },
                                                p + "float compression not supported");
            expectFailsFast<std::runtime_error>([&] { c->DecompressFloat(src, vf); },
                                                p + "float decompression not supported");
        }
    }
}

} // namespace
