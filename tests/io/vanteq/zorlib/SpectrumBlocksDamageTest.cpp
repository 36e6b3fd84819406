// Spectrum blocks damaged anywhere: each 1-, 2- or 4-byte field of a profile or
// line block overwritten with a hostile word ends in the format error or in
// values that the block backs, quickly and with allocations the file backs.
#include "io/vanteq/zorlib/LineSpectrumBlock.h"
#include "io/vanteq/zorlib/ScanSpectrumBlock.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace MIVO::io::ZOR;
using namespace mivo::test;
using mivo::compression::ICompressor;
using mivo::io::VanteqFileFormatError;
using mivo::io::ZORBlockedReader;

namespace {

// Packs values with the real compressor, so that the undamaged block can be unpacked again. The
// bytes are copied into a string, which makes the result independent of the buffer pointer the
// compressor handed out.
std::string packed(ICompressor& c, const std::vector<std::uint32_t>& v) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    c.CompressUInt32(v.data(), static_cast<std::uint32_t>(v.size()), &data, &size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string packedFloats(ICompressor& c, const std::vector<float>& v) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    c.CompressFloat(v.data(), static_cast<std::uint32_t>(v.size()), &data, &size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Pairs a block with the way to read it, so that one test loop serves profile and line blocks
// alike. The count returned by read is what the test holds against the file size.
struct BlockCase {
    const char* name;
    ZorRawBlock block;
    // Reads the block at the reader's position as the library would and returns the number of values it gave.
    std::function<std::uint64_t(ZORBlockedReader&)> read;
};

// Unpacks the values for real and counts them, unlike readLines, which works from the counts in
// the headers. The raw cases pass a null compressor.
std::uint64_t readProfile(ZORBlockedReader& r, const boost::shared_ptr<ICompressor>& compressor) {
    ScanSpectrumBlock block;
    block.Read(r, compressor);
    std::vector<double> values;
    block.GetScanDataSave(values);
    return values.size();
}

// Every field of the block; a field it stores must lie, whole, inside the file.
std::uint64_t readLines(ZORBlockedReader& r) {
    // Each field is looked up from the block's start with a new LineSpectrumBlock, so the position
    // or state left by one field cannot influence the next.
    const std::uint64_t start = r.tell();
    std::uint64_t total = 0;
    for (std::uint8_t field = 0x10; field <= 0x15; ++field) {
        r.seek(start);
        LineSpectrumBlock block;
        // False means the field is not stored, which is allowed and adds nothing to the total.
        if (!block.ReadHeaderAndSeekToFieldData(r, field))
            continue;
        // Values of kind 2 take 8 bytes, others 4: three values of kind 2 need 24 bytes from
        // dataOffset on. The width is a 64-bit number so that the product below is computed in 64
        // bits.
        const std::uint64_t width = block.valueKind() == 2 ? 8 : 4;
        EXPECT_LE(block.dataOffset() + block.valueCount() * width, r.fileSize()) << "field " << int(field);
        total += block.valueCount();
    }
    return total;
}

std::vector<BlockCase> blockCases() {
    mivo::compression::CompressVLCImpl vlc;
    mivo::compression::CompressZLibImpl zlib;
    // The readers are separate from the two local compressors, which are needed just for packing.
    // The lambdas hold them by shared pointer, so they stay alive after this function returns.
    const auto vlcReader = boost::make_shared<mivo::compression::CompressVLCImpl>();
    const auto zlibReader = boost::make_shared<mivo::compression::CompressZLibImpl>();
    std::vector<BlockCase> cases;
    cases.push_back({"raw uint32", profileSpectrumBlock(ZorProfileSpectrum::raw(6, {1, 2, 3, 4})),
                     [](ZORBlockedReader& r) { return readProfile(r, nullptr); }});
    cases.push_back({"raw double", profileSpectrumBlock(ZorProfileSpectrum::raw(10, {1.5, 2.5})),
                     [](ZORBlockedReader& r) { return readProfile(r, nullptr); }});
    cases.push_back({"VLC", profileSpectrumBlock(ZorProfileSpectrum::compressed(6, packed(vlc, {5, 9, 0, 0, 700}))),
                     [vlcReader](ZORBlockedReader& r) { return readProfile(r, vlcReader); }});
    cases.push_back({"ZLib floats",
                     profileSpectrumBlock(ZorProfileSpectrum::compressed(9, packedFloats(zlib, {1.5f, -2.0f, 3.0f}))),
                     [zlibReader](ZORBlockedReader& r) { return readProfile(r, zlibReader); }});
    for (std::uint32_t layout = 1; layout <= 3; ++layout) {
        ZorLineSpectrum l;
        l.layout = layout;
        // Each optional field is filled, so that readLines finds data whichever fields the layout
        // stores.
        for (auto& f : l.fields)
            f = std::vector<double>{1, 2, 3};
        cases.push_back({layout == 1 ? "line layout 1" : layout == 2 ? "line layout 2" : "line layout 3",
                         lineSpectrumBlock(l), readLines});
    }
    return cases;
}

TEST(SpectrumBlocksDamage, EveryOverwrittenFieldFailsWithTheFormatErrorOrGivesBackedValues) {
    // Zero, the largest values and the sign bit alone, in several widths. The narrow words change
    // single bytes or half-words and leave their neighbours intact, so a field can be wrong while
    // the rest of its block is still plausible.
    const struct { std::uint64_t value; int width; } words[] = {
        {0, 4}, {0xFFFFFFFF, 4}, {0x7FFFFFFF, 4}, {0x80000000, 4}, {0xFFFF, 2}, {0xFF, 1}, {0x00, 1}, {0x04, 1},
    };
    for (const BlockCase& c : blockCases()) {
        TempDir dir;
        ZorAnalysis analysis;
        analysis.blocks.push_back(c.block);
        const ZorWrittenAnalysis written = ZorAnalysisWriter::write(analysis, dir.path());
        const std::uint64_t at0 = written.blockOffsets[0];
        const std::uint64_t fileSize = boost::filesystem::file_size(written.main);
        const std::string original = readFile(written.main);
        {
            ZORBlockedReader r(written.main);
            r.seek(at0);
            // An intact block has to give values first; a reader that gave none would pass the
            // upper bound below for each damage.
            ASSERT_GT(c.read(r), 0u) << c.name;
        }
        // Goes over the 8-byte block header and the body byte by byte, not field by field, so
        // words also land across field borders and the test needs no knowledge of the layout.
        for (std::uint64_t at = at0; at < at0 + 8 + c.block.body.size(); ++at) {
            for (const auto& w : words) {
                // A word reaching past the end would make the file longer instead of damaging it.
                if (at + static_cast<std::uint64_t>(w.width) > fileSize)
                    continue;
                // Starts again from the intact bytes, so each run has exactly one damaged word.
                writeFile(written.main, original);
                ZorAnalysisWriter::patch(written.main, at, w.value, w.width);
                // The position in the message counts from the start of the block, header included.
                const std::string name = std::string(c.name) + ": word " + std::to_string(w.value) + " at " +
                                         std::to_string(at - at0);
                largestAllocation = 0;
                const auto start = std::chrono::steady_clock::now();
                // Both outcomes are accepted, the format error or a plausible result, because many
                // overwritten bytes leave a readable block. Exceptions of other types are not
                // caught and fail the test.
                try {
                    ZORBlockedReader r(written.main);
                    r.seek(at0);
                    // Up to two values per byte of file are accepted, so 500 bytes may give at
                    // most 1000 values; a count taken unchecked from a damaged field would go far
                    // beyond that.
                    EXPECT_LE(c.read(r), 2 * fileSize) << name;
                } catch (const VanteqFileFormatError&) {
                }
                // Checked after the try block, so a parse that ends in the error is timed as well.
                // Ten seconds is generous for such small files and catches loops driven by a
                // damaged count.
                EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0)
                    << name;
#if defined(__SANITIZE_ADDRESS__)
                EXPECT_LT(largestAllocation.load(), 64 * 1024 + 16 * fileSize) << name;
#endif
            }
        }
    }
}

} // namespace
