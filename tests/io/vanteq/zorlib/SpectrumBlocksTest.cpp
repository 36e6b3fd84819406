// The spectrum blocks: profile data of each element type raw and compressed with their
// conversions, line fields of the three layouts, and damaged blocks that must fail fast.
#include "io/vanteq/zorlib/LineSpectrumBlock.h"
#include "io/vanteq/zorlib/ScanSpectrumBlock.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using MIVO::io::ZOR::LineSpectrumBlock;
using MIVO::io::ZOR::ScanSpectrumBlock;
using MIVO::io::ZOR::toUInt32;
using mivo::compression::ICompressor;
using mivo::io::VanteqFileFormatError;
using mivo::io::ZORBlockedReader;
using mivo::test::TempDir;
using mivo::test::ZorAnalysis;
using mivo::test::ZorAnalysisWriter;
using mivo::test::ZorLineSpectrum;
using mivo::test::ZorProfileSpectrum;
using mivo::test::ZorRawBlock;
using mivo::test::ZorWrittenAnalysis;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Writes an analysis whose main file holds the given blocks after its head blocks.
ZorWrittenAnalysis writeBlocks(const TempDir& dir, const std::vector<ZorRawBlock>& blocks) {
    ZorAnalysis analysis;
    for (const ZorRawBlock& b : blocks)
        analysis.blocks.push_back(b);
    // The result's blockOffsets follow the order of the blocks passed in, so a test reaches its
    // nth block with blockOffsets[n], however many head blocks the writer puts in front.
    return ZorAnalysisWriter::write(analysis, dir.path());
}

// Writes the spectrum to a file of its own, reads it back with the given compressor (null for
// none) and returns the block by value. The reader is gone once this returns, so the conversions
// the tests make afterwards have to work from what the block itself holds.
ScanSpectrumBlock readProfile(const ZorProfileSpectrum& p, const boost::shared_ptr<ICompressor>& compressor) {
    TempDir dir;
    const ZorWrittenAnalysis written = writeBlocks(dir, {profileSpectrumBlock(p)});
    // Declared after the directory, so the reader is destroyed before the directory that holds its
    // file.
    ZORBlockedReader reader(written.main);
    reader.seek(written.blockOffsets[0]);
    ScanSpectrumBlock block;
    block.Read(reader, compressor);
    return block;
}

// Packs the values with the given compressor and copies the result into a string. The size handed
// back counts bytes, not values, and the copy no longer depends on the buffer the compressor
// returned.
std::string compressedUInt32(ICompressor& c, const std::vector<std::uint32_t>& v) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    c.CompressUInt32(v.data(), static_cast<std::uint32_t>(v.size()), &data, &size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs the call and returns the text of the E it throws, or "<no error>" when it returns normally.
// An exception of another type is not caught here and fails the test, so the template argument is
// itself part of what is checked.
template <class E>
std::string failureOf(const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    std::string what = "<no error>";
    try {
        call();
    } catch (const E& e) {
        what = e.what();
    }
    // Measured after the call has ended, so this reports a slow failure but cannot break off a
    // hanging one. It notices a reader that works through a huge damaged count before it gives up.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              10000);
    return what;
}

// Compares element by element and names the index of a mismatch. NaN is unequal to itself, so an
// expected NaN is checked with isnan, where a plain comparison of two NaN values would fail.
template <class T>
void expectSameValues(const std::vector<T>& actual, const std::vector<T>& expected, const std::string& what) {
    // The assertion leaves this helper alone, not the calling test. It has to come first because
    // the loop indexes both vectors by the size of the first.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(static_cast<double>(expected[i])))
            EXPECT_TRUE(std::isnan(static_cast<double>(actual[i]))) << what << " #" << i;
        else
            EXPECT_EQ(actual[i], expected[i]) << what << " #" << i;
    }
}

// Stores values raw under each type code and checks the three conversions of GetScanDataSave
// against the same table row.
TEST(ScanSpectrumBlock, RawDataOfEachTypeConvertByTheTable) {
    struct Case {
        std::uint8_t type;
        std::vector<double> stored;
        std::vector<std::uint32_t> asUInt32;
        std::vector<float> asFloat;
        std::vector<double> asDouble;
    };
    // Integers keep their low 32 bits as uint32: 4294967301 is 2^32 + 5 and gives 5, and -1 gives
    // 4294967295. Floating values are cut toward zero first, so 3.9 gives 3 and -1.5 gives
    // 4294967295, while NaN, the infinities and 1e300 give 0. As float, 4294967295 rounds up to
    // 4294967296 and 1e300 becomes infinity. Type 9 has already rounded 3.9 when it is stored,
    // hence 3.9f in its double column.
    const Case cases[] = {
        {5, {-1, 7, -2147483648.0}, {4294967295u, 7, 2147483648u}, {-1.0f, 7.0f, -2147483648.0f}, {-1, 7, -2147483648.0}},
        {6, {4294967295.0, 3}, {4294967295u, 3}, {4294967296.0f, 3.0f}, {4294967295.0, 3}},
        {7, {4294967301.0, -2}, {5, 4294967294u}, {4294967301.0f, -2.0f}, {4294967301.0, -2}},
        {9, {-1.5, 3.9}, {4294967295u, 3}, {-1.5f, 3.9f}, {-1.5, static_cast<double>(3.9f)}},
        {10,
         {-1.5, 3.9, 4294967301.9, kNaN, kInf, -kInf, 1e300, 9223372036854775808.0, -9223372036854775808.0},
         {4294967295u, 3, 5, 0, 0, 0, 0, 0, 0},
         {-1.5f, 3.9f, 4294967301.9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 9223372036854775808.0f,
          -9223372036854775808.0f},
         {-1.5, 3.9, 4294967301.9, kNaN, kInf, -kInf, 1e300, 9223372036854775808.0, -9223372036854775808.0}},
    };
    for (const Case& c : cases) {
        // The type is a uint8_t; to_string widens it to int, so the message shows the number and
        // not a character.
        const std::string what = "type " + std::to_string(c.type);
        // Both passes use the same expected values: a compressor that does not apply to the block
        // must not change the result.
        for (const bool withCompressor : {false, true}) {
            // VLC does not take types 7, 9 and 10, and raw blocks of 5 and 6 have no source type it takes.
            const ScanSpectrumBlock block = readProfile(
                ZorProfileSpectrum::raw(c.type, c.stored),
                withCompressor ? boost::make_shared<mivo::compression::CompressVLCImpl>() : nullptr);
            EXPECT_EQ(block.GetNumberOfEntries(), static_cast<int>(c.stored.size())) << what;
            // Types 7 and 10 take 8 bytes a value, the others in the table 4; the three values of
            // type 5 therefore make 12 bytes.
            EXPECT_EQ(block.valueByteCount(), c.stored.size() * ((c.type == 7 || c.type == 10) ? 8u : 4u));
            std::vector<std::uint32_t> u;
            std::vector<float> f;
            std::vector<double> d;
            block.GetScanDataSave(u);
            block.GetScanDataSave(f);
            block.GetScanDataSave(d);
            expectSameValues(u, c.asUInt32, what + " as uint32");
            expectSameValues(f, c.asFloat, what + " as float");
            expectSameValues(d, c.asDouble, what + " as double");
        }
    }
}

// Casting a double to an integer type that cannot hold it is undefined in C++, so toUInt32 has to
// settle such inputs itself. The rule checked here is to cut toward zero, keep the low 32 bits,
// and return 0 for what a signed 64-bit integer cannot hold.
TEST(ScanSpectrumBlock, FloatToUInt32IsDefinedForEveryInput) {
    EXPECT_EQ(toUInt32(-1.5), 4294967295u);
    EXPECT_EQ(toUInt32(3.9), 3u);
    EXPECT_EQ(toUInt32(-0.9), 0u);
    // Cut to 4294967296, which is 2^32, so the low 32 bits are zero although the value itself is
    // in range.
    EXPECT_EQ(toUInt32(4294967296.5), 0u);
    // This is 2^63 - 1024, still inside the signed 64-bit range, so its low 32 bits remain: 2^32 -
    // 1024 = 4294966272.
    EXPECT_EQ(toUInt32(9223372036854774784.0), 4294966272u); // the largest double below 2^63
    EXPECT_EQ(toUInt32(9223372036854775808.0), 0u);
    // The next double below -2^63. Wrapping would leave 2^32 - 2048, so the expected 0 shows that
    // the lower bound is checked. An input of exactly -2^63 could not show this, since its low 32
    // bits are zero anyway.
    EXPECT_EQ(toUInt32(-9223372036854777856.0), 0u);
    EXPECT_EQ(toUInt32(kNaN), 0u);
    EXPECT_EQ(toUInt32(-kInf), 0u);
}

TEST(ScanSpectrumBlock, CompressedDataAreDecompressedWhenTheCompressorTakesTheSourceType) {
    // Rising, falling and repeated neighbours, a zero and the largest uint32, so that the packed
    // form has to carry steps in both directions and both ends of the range.
    const std::vector<std::uint32_t> values{100, 103, 90, 90, 5000, 0, 4294967295u};
    mivo::compression::CompressVLCImpl vlc;
    mivo::compression::CompressVariableVLI2Impl vli2;
    mivo::compression::CompressZLibImpl zlib;
    struct Case {
        const char* name;
        // A separate object from the one that packed the bytes, so decompression cannot lean on
        // state left over from compression.
        boost::shared_ptr<ICompressor> reader;
        std::string bytes;
        std::uint8_t sourceType;
    };
    const Case cases[] = {
        {"vlc", boost::make_shared<mivo::compression::CompressVLCImpl>(), compressedUInt32(vlc, values), 6},
        {"vli2", boost::make_shared<mivo::compression::CompressVariableVLI2Impl>(), compressedUInt32(vli2, values), 6},
        {"zlib", boost::make_shared<mivo::compression::CompressZLibImpl>(), compressedUInt32(zlib, values), 6},
    };
    for (const Case& c : cases) {
        ZorProfileSpectrum p = ZorProfileSpectrum::compressed(c.sourceType, c.bytes);
        p.dataType = 0; // overwritten by the source type
        // With both bytes zeroed, the expected type 6 and size 4 below can only come from Read,
        // which has to derive them from the source type.
        p.elementSize = 0;
        const ScanSpectrumBlock block = readProfile(p, c.reader);
        // The literals 6 and 4 fit because the three cases share source type 6; a case with
        // another source type needs its own expected values.
        EXPECT_EQ(block.dataType(), 6) << c.name;
        EXPECT_EQ(block.elementSize(), 4) << c.name;
        EXPECT_EQ(block.GetNumberOfEntries(), static_cast<int>(values.size())) << c.name;
        std::vector<std::uint32_t> u;
        block.GetScanDataSave(u);
        EXPECT_EQ(u, values) << c.name;
    }
}

TEST(ScanSpectrumBlock, CompressedFloatsGoThroughZLibOnly) {
    const std::vector<float> values{-1.5f, 3.9f, 1e6f};
    mivo::compression::CompressZLibImpl zlib;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // The 3 is the number of values and has to match the vector above; size comes back in bytes.
    zlib.CompressFloat(values.data(), 3, &data, &size);
    const ZorProfileSpectrum p = ZorProfileSpectrum::compressed(9, std::string(reinterpret_cast<char*>(data), size));
    std::vector<std::uint32_t> u;
    readProfile(p, boost::make_shared<mivo::compression::CompressZLibImpl>()).GetScanDataSave(u);
    // The decompressed floats follow the same conversion as raw ones: -1.5 wraps to 4294967295,
    // 3.9 is cut to 3 and 1e6 is kept as it is.
    EXPECT_EQ(u, (std::vector<std::uint32_t>{4294967295u, 3, 1000000}));

    // VLC does not take floats: the block is read raw by its data type.
    ZorProfileSpectrum rawFloats = ZorProfileSpectrum::raw(9, {2.5, 7});
    // The block now names a source type as a compressed one would. Read must ask the compressor
    // whether it takes type 9, since the mere presence of a compressor and a source type does not
    // mean the data are packed.
    rawFloats.sourceDataType = 9;
    std::vector<double> d;
    readProfile(rawFloats, boost::make_shared<mivo::compression::CompressVLCImpl>()).GetScanDataSave(d);
    // 2.5 and 7 are exact as 32-bit floats, so they compare equal after widening to double.
    EXPECT_EQ(d, (std::vector<double>{2.5, 7}));
}

// Each case spoils one property of an otherwise valid block and expects a VanteqFileFormatError
// with a given beginning. The spoiled sizes must be rejected before memory is reserved for them,
// or another exception or a long wait takes the place of the format error.
TEST(ScanSpectrumBlock, DamagedBlocksFailFast) {
    mivo::compression::CompressVLCImpl vlc;
    const std::string packed = compressedUInt32(vlc, {1, 2, 3, 4});
    const auto vlcReader = boost::make_shared<mivo::compression::CompressVLCImpl>();
    struct Case {
        const char* what;
        ZorProfileSpectrum block;
        boost::shared_ptr<ICompressor> compressor;
        std::string text; // the beginning of the error text
    };
    ZorProfileSpectrum unknown = ZorProfileSpectrum::raw(6, {1, 2});
    // Changed after building the block as type 6, so its size and values still fit together and
    // the type code is the one thing wrong.
    unknown.dataType = 8;
    ZorProfileSpectrum tooMany = ZorProfileSpectrum::raw(6, {1, 2});
    // For raw data dataSize counts values. At 4 bytes each this claims almost 16 GiB, and a
    // product kept in 32 bits would wrap, so the check against the block has to be made in a wider
    // type.
    tooMany.dataSize = 0xFFFFFFFF;
    ZorProfileSpectrum oneMore = ZorProfileSpectrum::raw(10, {1, 2});
    // Three values of type 10 need 24 bytes and the block holds 16, the smallest possible excess.
    oneMore.dataSize = 3;
    ZorProfileSpectrum wrongSize = ZorProfileSpectrum::raw(10, {1, 2});
    // Type 10 takes 8 bytes a value. The block is rejected, not read with one of the two sizes.
    wrongSize.elementSize = 4;
    ZorProfileSpectrum bytesBeyond = ZorProfileSpectrum::compressed(6, packed);
    // For compressed data dataSize counts bytes. This value lies so close to 2^32 that adding a
    // file offset in 32 bits would wrap to a small number.
    bytesBeyond.dataSize = 0xFFFFFFF0;
    ZorProfileSpectrum miscounted = ZorProfileSpectrum::compressed(6, packed);
    // Changes the packed bytes while dataSize stays right, so the size checks pass and the failure
    // comes out of the decompression, with a text of its own.
    miscounted.data[4] = 9;
    const Case cases[] = {
        {"data type 8", unknown, nullptr,
         "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, reading scan: unknown data type for intensities"},
        {"value count beyond the block", tooMany, nullptr, "Error reading ZOR files."},
        {"one value beyond the block", oneMore, nullptr, "Error reading ZOR files."},
        {"element size byte contradicting the type", wrongSize, nullptr, "Error reading ZOR files."},
        {"compressed size beyond the block", bytesBeyond, vlcReader, "Error reading ZOR files."},
        {"compressed count not matching the codes", miscounted, vlcReader,
         "Decompression failed; std::exception::what() = !(originalSize == *integerInDestination)"},
    };
    for (const Case& c : cases) {
        const std::string what =
            failureOf<VanteqFileFormatError>([&] { readProfile(c.block, c.compressor); });
        // Compares the beginning alone, since a message may go on with details. A case that throws
        // nothing yields "<no error>" and fails here too.
        EXPECT_EQ(what.substr(0, c.text.size()), c.text) << c.what << ": " << what;
    }
}

// A block that was never read must throw on both calls instead of reporting zero entries or
// handing back an empty vector, which would look like an empty spectrum.
TEST(ScanSpectrumBlock, ABlockNotYetReadHasNoKnownType) {
    ScanSpectrumBlock block;
    EXPECT_EQ(failureOf<VanteqFileFormatError>([&] { block.GetNumberOfEntries(); }),
              "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, ScanSpectrumBlock::GetNumberOfEntries");
    std::vector<double> d;
    EXPECT_EQ(failureOf<VanteqFileFormatError>([&] { block.GetScanDataSave(d); }),
              "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, unknown scan data type");
}

TEST(ScanSpectrumBlock, ReadingAnotherBlockKeepsNothingOfTheOneBefore) {
    // One block object is re-used for every profile read of an analysis; its values are
    // overwritten in place, so shorter, longer, other-typed and damaged blocks follow each other.
    ZorProfileSpectrum damaged = ZorProfileSpectrum::raw(6, {1, 2});
    // Claims three values where two are stored, so Read fails on a block whose type is known.
    damaged.dataSize = 3;
    TempDir dir;
    const ZorWrittenAnalysis written = writeBlocks(
        dir, {profileSpectrumBlock(ZorProfileSpectrum::raw(6, {1, 2, 3, 4, 5})),
              profileSpectrumBlock(ZorProfileSpectrum::raw(6, {7, 8})),
              profileSpectrumBlock(ZorProfileSpectrum::raw(9, {1.5})),
              profileSpectrumBlock(ZorProfileSpectrum::raw(6, {9, 10, 11})), profileSpectrumBlock(damaged)});
    ZORBlockedReader reader(written.main);
    ScanSpectrumBlock block;
    // Seeks before reading, so the blocks can be taken in any order, and always fills the same
    // block object.
    const auto readAt = [&](std::size_t b) {
        reader.seek(written.blockOffsets[b]);
        block.Read(reader, nullptr);
    };
    // The order makes the values shrink from 5 to 2, grow to 3, change to the floats of type 9,
    // change back and grow to 5 again. Values left over from an earlier read would show as a wrong
    // size or a wrong number.
    const std::pair<std::size_t, std::vector<double>> reads[] = {
        {0, {1, 2, 3, 4, 5}}, {1, {7, 8}}, {3, {9, 10, 11}}, {2, {1.5}}, {3, {9, 10, 11}}, {0, {1, 2, 3, 4, 5}}};
    for (const auto& r : reads) {
        readAt(r.first);
        std::vector<double> values;
        block.GetScanDataSave(values);
        expectSameValues(values, r.second, "block " + std::to_string(r.first));
        // Types 6 and 9 both take 4 bytes a value, so one factor serves the whole list.
        EXPECT_EQ(block.valueByteCount(), r.second.size() * 4);
    }
    // The first 23 characters are the message without its full stop. The block still held five
    // good values before this read.
    EXPECT_EQ(failureOf<VanteqFileFormatError>([&] { readAt(4); }).substr(0, 23), "Error reading ZOR files");
    // After a failed read the object behaves like one that was never read, so the caller cannot
    // mistake the earlier block's values for those of the damaged one.
    EXPECT_EQ(failureOf<VanteqFileFormatError>([&] { block.GetNumberOfEntries(); }),
              "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, ScanSpectrumBlock::GetNumberOfEntries");
    EXPECT_EQ(block.valueByteCount(), 0u);
    // The failure is not final: the same object reads the next good block normally.
    readAt(1);
    std::vector<std::uint32_t> values;
    block.GetScanDataSave(values);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{7, 8}));
}

// Reads the values of one field of a line block the way the analysis reads them.
template <class T>
std::vector<T> readField(ZORBlockedReader& reader, const LineSpectrumBlock& block) {
    // Call this right after ReadHeaderAndSeekToFieldData has returned true, because it reads from
    // where the reader stands. T has to match valueKind: float for 1, double for 2.
    std::vector<T> out(static_cast<std::size_t>(block.valueCount()));
    reader.read(reinterpret_cast<char*>(out.data()), out.size() * sizeof(T));
    return out;
}

TEST(LineSpectrumBlock, EachLayoutDeliversItsFieldsInTheirTypes) {
    // These values, like the intensities and ratios below, are exact as 32-bit floats, so the
    // comparison after widening to double needs no tolerance.
    const std::vector<double> index{10.5, 20.25, 30};
    const std::vector<double> intensity{1000, 2000, 3000};
    const std::vector<double> snr{1.5, 2.5, 3.5};
    for (std::uint32_t layout : {1u, 2u, 3u}) {
        ZorLineSpectrum l;
        l.layout = layout;
        l.fields[0] = index;
        l.fields[1] = intensity;
        // Slots 0, 1 and 4 answer to the field ids 0x10, 0x11 and 0x14. The other three stay empty
        // and serve as the absent fields.
        l.fields[4] = snr;
        TempDir dir;
        const ZorWrittenAnalysis written = writeBlocks(dir, {lineSpectrumBlock(l)});
        ZORBlockedReader reader(written.main);
        for (std::uint8_t field = 0x10; field <= 0x15; ++field) {
            const std::string what = "layout " + std::to_string(layout) + " field " + std::to_string(field);
            // The header is read afresh for each field, so the reader has to return to the start
            // of the block, wherever the previous field left it.
            reader.seek(written.blockOffsets[0]);
            LineSpectrumBlock block;
            const bool present = field == 0x10 || field == 0x11 || field == 0x14;
            // An absent field is an ordinary result, reported by false and not by an exception.
            // The assertion stops the test on a mismatch, as the checks below depend on this
            // answer.
            ASSERT_EQ(block.ReadHeaderAndSeekToFieldData(reader, field), present) << what;
            EXPECT_EQ(block.layoutKind(), layout);
            EXPECT_EQ(block.lineCount(), 3u);
            // Layout 1 stores its fields as floats and layout 2 as doubles. Layout 3 mixes them:
            // field 0x10 is double and the rest are float.
            const bool isDouble = layout == 2 || (layout == 3 && field == 0x10);
            // Checked before the branch on presence: the kind follows from layout and field id,
            // even when the field holds no data.
            EXPECT_EQ(block.valueKind(), isDouble ? 2u : 1u) << what;
            if (!present) {
                EXPECT_EQ(block.valueCount(), 0u) << what;
                EXPECT_EQ(block.dataOffset(), 0u) << what;
                continue;
            }
            EXPECT_EQ(block.valueCount(), 3u) << what;
            // The reader must stand on the first value of the field, as readField starts there
            // without seeking.
            EXPECT_EQ(block.dataOffset(), reader.tell()) << what;
            const std::vector<double>& expected = field == 0x10 ? index : field == 0x11 ? intensity : snr;
            if (isDouble) {
                EXPECT_EQ(readField<double>(reader, block), expected) << what;
            } else {
                const std::vector<float> values = readField<float>(reader, block);
                EXPECT_EQ(std::vector<double>(values.begin(), values.end()), expected) << what;
            }
        }
    }
}

TEST(LineSpectrumBlock, RejectsFieldIdsOutsideTheSixStoredOnes) {
    ZorLineSpectrum l;
    l.fields[0] = std::vector<double>{1};
    TempDir dir;
    const ZorWrittenAnalysis written = writeBlocks(dir, {lineSpectrumBlock(l)});
    ZORBlockedReader reader(written.main);
    // The ids directly above and below the valid range 0x10 to 0x15. The message prints them in
    // decimal, so 0x16 appears as 22 and 0x0F as 15.
    for (const auto& c : {std::make_pair(0x16, "Requested field ID out of range: #22"),
                          std::make_pair(0x0F, "Requested field ID out of range: #15")}) {
        reader.seek(written.blockOffsets[0]);
        LineSpectrumBlock block;
        // A bad id is the caller's mistake and not damage in the file, hence invalid_argument here
        // where damaged blocks give VanteqFileFormatError.
        EXPECT_EQ(failureOf<std::invalid_argument>(
                      [&] { block.ReadHeaderAndSeekToFieldData(reader, static_cast<std::uint8_t>(c.first)); }),
                  c.second);
    }
}

TEST(LineSpectrumBlock, DamagedBlocksFailFast) {
    struct Case {
        const char* what;
        ZorLineSpectrum block;
        std::uint8_t field;
        std::string text;
    };
    ZorLineSpectrum base;
    base.fields[0] = std::vector<double>{1, 2};
    base.fields[1] = std::vector<double>{3, 4};
    ZorLineSpectrum badLayout = base;
    badLayout.layout = 4;
    ZorLineSpectrum hugeCount = base;
    // The two stored values stay as they are; the count must be held against the block size before
    // anything is computed or reserved from it.
    hugeCount.lineCount = 0xFFFFFFFF;
    ZorLineSpectrum oneMore = base;
    // One value too many leaves the block only at its last field. Field 0x10 would merely run on
    // into the values of 0x11, which is why the case asks for 0x11.
    oneMore.lineCount = 3; // field 0x11 is the last in the block
    ZorLineSpectrum offsetBeyond = base;
    // Adding 16 bytes of data to this offset gives exactly 2^32, which is 0 in 32 bits, so the end
    // of the field has to be computed in a wider type.
    offsetBeyond.offsets[0] = 0xFFFFFFF0;
    const Case cases[] = {
        {"layout kind 4", badLayout, 0x10, "Shouldn't happen"},
        {"line count beyond the block", hugeCount, 0x10, "Error reading ZOR files."},
        {"last field one value short", oneMore, 0x11, "Error reading ZOR files."},
        {"field offset beyond the block", offsetBeyond, 0x10, "Error reading ZOR files."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ZorWrittenAnalysis written = writeBlocks(dir, {lineSpectrumBlock(c.block)});
        ZORBlockedReader reader(written.main);
        reader.seek(written.blockOffsets[0]);
        LineSpectrumBlock block;
        const std::string what =
            failureOf<VanteqFileFormatError>([&] { block.ReadHeaderAndSeekToFieldData(reader, c.field); });
        EXPECT_EQ(what.substr(0, c.text.size()), c.text) << c.what << ": " << what;
    }
}

TEST(LineSpectrumBlock, ABlockCutShortInItsLayoutHeadFails) {
    ZorLineSpectrum l;
    l.fields[0] = std::vector<double>{1};
    ZorRawBlock raw = lineSpectrumBlock(l);
    // The body leaves out the 8-byte block header, so 44 of its bytes complete the 52-byte head.
    // The next 20 end inside the layout head, before the offset of a field can be trusted.
    raw.body.resize(44 + 20); // the 52-byte head (8 in the header) and half a layout head
    TempDir dir;
    const ZorWrittenAnalysis written = writeBlocks(dir, {raw});
    ZORBlockedReader reader(written.main);
    reader.seek(written.blockOffsets[0]);
    LineSpectrumBlock block;
    // Field 0x10 is filled in the uncut block, so the failure comes from the cut and not from
    // asking for an absent field.
    const std::string what = failureOf<VanteqFileFormatError>([&] { block.ReadHeaderAndSeekToFieldData(reader, 0x10); });
    EXPECT_EQ(what.substr(0, 24), "Error reading ZOR files.") << what;
}

} // namespace
