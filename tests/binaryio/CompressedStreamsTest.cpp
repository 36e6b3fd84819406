// zlib stream adapters: round trips through memory streams, interchange with zlib's
// own uncompress, refusal of foreign and cut-off data, and the finishing rules.
#include "binaryio/BinaryFailure.h"
#include "binaryio/IDecompressBinary.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/OCompressBinary.h"
#include "binaryio/OHeapBinary.h"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mivo::binaryio;

namespace {

// Working buffer size for most of the tests. The data sizes 65536 and 3 * 65536 + 1 used below end
// exactly on a boundary of this size and one byte past one.
constexpr std::uint64_t bufferSize = 65536;

// Half noise, half runs, so that both stored and matched deflate output occur.
std::vector<unsigned char> sample(std::size_t size) {
    // The seed is fixed, so equal sizes give equal bytes on every run and a failing comparison can
    // be repeated.
    std::vector<unsigned char> bytes(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the generator needs no explicit
        // reduction. The top byte is used as noise because the low bits of such a generator repeat
        // after short periods.
        state = state * 1103515245u + 12345u;
        // Blocks of 1000 bytes alternate: offsets 0 to 999 are noise, 1000 to 1999 all hold the
        // value 1, 2000 to 2999 are noise again, 3000 to 3999 hold 3.
        bytes[i] = (i / 1000) % 2 == 0 ? static_cast<unsigned char>(state >> 24) : static_cast<unsigned char>(i / 1000);
    }
    return bytes;
}

// The chunk size must not be zero, or the loop would never advance over non-empty data. Empty data
// leads to no write at all, only to the finish.
std::vector<unsigned char> compress(const std::vector<unsigned char>& data, int level, std::uint64_t buffer,
                                    std::size_t chunk) {
    OHeapBinary out;
    OCompressBinary deflater(out, level, buffer);
    // The last write is cut to what is left: 65536 bytes in chunks of 1000 make 65 full writes and
    // one of 536.
    for (std::size_t done = 0; done < data.size(); done += chunk)
        deflater.write(data.data() + done, std::min(chunk, data.size() - done));
    // The returned copy is taken before the deflater's destructor runs, so without this call the
    // caller would get a stream that still lacks its end.
    deflater.finish();
    return out.data();
}

std::vector<unsigned char> zlibUncompress(const std::vector<unsigned char>& compressed, std::size_t expected) {
    // The spare byte keeps the buffer non-empty for an expected size of 0, and lets a result that
    // is one byte too long show up as a different size instead of a lack of room.
    std::vector<unsigned char> result(expected + 1);
    // zlib reads this as the room available and overwrites it with the number of bytes produced,
    // which the resize then uses.
    uLongf length = static_cast<uLongf>(result.size());
    EXPECT_EQ(Z_OK, uncompress(result.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())));
    result.resize(length);
    return result;
}

// Reads until a piece comes back short. A full piece does not prove that more follows, so a length
// that is a multiple of 40000 costs one more read that returns 0; 300000 bytes take seven full
// reads and one of 20000.
std::vector<unsigned char> inflateAll(const std::vector<unsigned char>& compressed, std::uint64_t buffer) {
    IHeapBinary source(compressed.data(), compressed.size());
    IDecompressBinary in(source, buffer);
    std::vector<unsigned char> result;
    std::vector<unsigned char> chunk(40000);
    for (;;) {
        const std::uint64_t got = in.readSome(chunk.data(), chunk.size());
        // Only the first bytes up to the returned count belong to this read; the rest of the chunk
        // still holds bytes of the one before.
        result.insert(result.end(), chunk.begin(), chunk.begin() + got);
        if (got < chunk.size())
            break;
    }
    EXPECT_TRUE(in.isEof());
    return result;
}

// An output stream that refuses everything after a number of bytes.
class FailingTarget : public OBinaryBase {
public:
    // A limit of 0 refuses the first write that carries any bytes.
    explicit FailingTarget(std::uint64_t limit) : limit_(limit) {}
    std::uint64_t written = 0;

private:
    void doWrite(const unsigned char*, std::uint64_t count) override {
        // A write is taken whole or refused whole, and the count grows only for accepted ones. An
        // empty write passes even when the limit is reached.
        if (written + count > limit_)
            throw std::runtime_error("target full");
        written += count;
    }
    std::uint64_t limit_;
};

} // namespace

TEST(CompressedStreams, RoundTripAndInterchangeWithZlib) {
    // Level 0 stores without compressing, -1 is zlib's default and 9 its strongest. The chunk of
    // 70000 is larger than the buffer, so 196609 bytes arrive as 70000, 70000 and 56609.
    const struct {
        std::size_t size;
        int level;
        std::size_t chunk;
    } cases[] = {
        {0, 0, 1},
        {65536, 0, 65536},
        {65536, 6, 1000},
        {3 * 65536 + 1, 0, 3 * 65536 + 1},
        {3 * 65536 + 1, -1, 70000},
        {3 * 65536 + 1, 9, 4096},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> data = sample(c.size);
        const std::vector<unsigned char> compressed = compress(data, c.level, bufferSize, c.chunk);
        EXPECT_EQ(data, zlibUncompress(compressed, data.size())) << c.size << " level " << c.level;
        EXPECT_EQ(data, inflateAll(compressed, bufferSize)) << c.size << " level " << c.level;

        // An exact read never falls short, so no short count has announced the end here; isEof has
        // to be true all the same. For size 0 this is a read of zero bytes.
        IHeapBinary source(compressed.data(), compressed.size());
        IDecompressBinary exact(source, bufferSize);
        std::vector<unsigned char> back(c.size);
        exact.read(back.data(), back.size());
        EXPECT_EQ(data, back);
        EXPECT_TRUE(exact.isEof());
    }
}

TEST(CompressedStreams, TinyBuffersAndBufferSizeZeroStillRoundTrip) {
    // Long runs inflate to far more than a tiny buffer holds per input refill.
    const std::vector<unsigned char> zeros(300000, 0);
    // Each size serves both the writer and the reader. Checking with zlib first tells a bad stream
    // from a bad reader.
    for (const std::uint64_t buffer : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{256}}) {
        const std::vector<unsigned char> compressed = compress(zeros, 9, buffer, 4096);
        EXPECT_EQ(zeros, zlibUncompress(compressed, zeros.size())) << buffer;
        EXPECT_EQ(zeros, inflateAll(compressed, buffer)) << buffer;
    }
}

TEST(CompressedStreams, ReadsZlibsOwnCompressOutput) {
    const std::vector<unsigned char> data = sample(100000);
    // compressBound gives the worst-case size, so zlib cannot run out of room; the resize below
    // then drops the unused tail, which would otherwise follow the stream as extra bytes.
    std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(data.size())));
    uLongf length = static_cast<uLongf>(compressed.size());
    ASSERT_EQ(Z_OK, compress2(compressed.data(), &length, data.data(), static_cast<uLong>(data.size()), 6));
    compressed.resize(length);
    EXPECT_EQ(data, inflateAll(compressed, 4096));
}

TEST(CompressedStreams, DestroyedWithoutWritesLeavesACompleteEmptyStream) {
    // The deflater lives in its own block, so its destructor has completed the stream before the
    // output is examined.
    OHeapBinary out;
    { OCompressBinary deflater(out, 0, bufferSize); }
    // Even an empty zlib stream has a header, an end marker and a checksum, so no data does not
    // mean no bytes.
    EXPECT_FALSE(out.data().empty());
    EXPECT_TRUE(zlibUncompress(out.data(), 0).empty());
    EXPECT_TRUE(inflateAll(out.data(), bufferSize).empty());
}

TEST(CompressedStreams, NonZlibDataFailsAtConstructionWithTheInflationText) {
    // A zlib header read as a big-endian 16-bit number must be divisible by 31. Here 'n' and 'o'
    // give 0x6E6F = 28271, which leaves 30, so the first two bytes already decide the failure.
    const std::vector<unsigned char> junk = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    IHeapBinary source(junk.data(), junk.size());
    try {
        IDecompressBinary in(source, bufferSize);
        // FAIL returns from the test instead of throwing, so the handler below cannot mistake it
        // for the expected failure.
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("An error occurred during zlib inflation: incorrect header check.", e.what());
    }
}

TEST(CompressedStreams, InvalidLevelIsRefused) {
    // The two values lie one step outside the accepted range of -1 to 9.
    for (const int level : {10, -2}) {
        OHeapBinary out;
        try {
            OCompressBinary deflater(out, level, bufferSize);
            FAIL() << "no failure for " << level;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Invalid compression level provided.", e.what());
        }
        EXPECT_TRUE(out.data().empty());
    }
}

TEST(CompressedStreams, BufferSizeBeyondZlibCountsOverflows) {
    OHeapBinary out;
    // 2^32 is one more than a 32-bit zlib count can hold. Plain truncation would turn it into 0, a
    // size the adapters accept, and the mistake would pass unseen.
    EXPECT_THROW(OCompressBinary(out, 0, std::uint64_t{1} << 32), boost::numeric::positive_overflow);
    const std::vector<unsigned char> compressed = compress(sample(10), 0, 16, 10);
    IHeapBinary source(compressed.data(), compressed.size());
    EXPECT_THROW(IDecompressBinary(source, std::uint64_t{1} << 32), boost::numeric::positive_overflow);
}

TEST(CompressedStreams, ExactReadBeyondTheDataFailsWhileReadSomeFallsShort) {
    const std::vector<unsigned char> data = sample(1000);
    const std::vector<unsigned char> compressed = compress(data, 6, bufferSize, 1000);
    // Ten bytes more than the stream holds, so one request can be neither filled nor mistaken for
    // an exact fit.
    std::vector<unsigned char> back(1010);
    {
        IHeapBinary source(compressed.data(), compressed.size());
        IDecompressBinary in(source, bufferSize);
        try {
            in.read(back.data(), back.size());
            FAIL() << "no failure";
        } catch (const BinaryFailure& e) {
            EXPECT_EQ(StreamError::positionOutOfBounds, e.code().value());
            EXPECT_STREQ("Read position: Binary position out of bounds", e.what());
        }
    }
    // The first reader has consumed its source, so the second check starts over with a new pair.
    IHeapBinary source(compressed.data(), compressed.size());
    IDecompressBinary in(source, bufferSize);
    EXPECT_EQ(1000u, in.readSome(back.data(), back.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    // At the end, further calls keep returning 0 and do not fail.
    EXPECT_EQ(0u, in.readSome(back.data(), back.size()));
}

TEST(CompressedStreams, TruncatedDataFailsInsteadOfReturningAShortResult) {
    const std::vector<unsigned char> data = sample(200000);
    const std::vector<unsigned char> compressed = compress(data, 6, bufferSize, 200000);
    // The cuts leave nothing, just the two header bytes, half the stream, and all but the last
    // checksum byte. In the last case the data itself is complete, yet the stream still counts as
    // cut off.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{2}, compressed.size() / 2, compressed.size() - 1}) {
        const std::vector<unsigned char> cut(compressed.begin(), compressed.begin() + keep);
        try {
            inflateAll(cut, 4096);
            // Unlike FAIL, this does not return, so the remaining cuts are still tried.
            ADD_FAILURE() << "no failure keeping " << keep;
        } catch (const BinaryFailure& e) {
            EXPECT_EQ(StreamError::endOfStream, e.code().value());
            EXPECT_STREQ("Compressed data ends before the end of the zlib stream: End of stream", e.what());
        }
    }
}

TEST(CompressedStreams, SkipDiscardsInflatedBytes) {
    const std::vector<unsigned char> data = sample(150000);
    const std::vector<unsigned char> compressed = compress(data, 6, 4096, 150000);
    // Skipping 100000 bytes needs many refills of the 4096-byte buffer, and 149999 leaves exactly
    // the last byte to read.
    for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{256},
                                      std::uint64_t{100000}, std::uint64_t{149999}}) {
        IHeapBinary source(compressed.data(), compressed.size());
        IDecompressBinary in(source, 4096);
        in.skip(count);
        unsigned char next = 0;
        in.read(&next, 1);
        EXPECT_EQ(data[count], next) << count;
    }
    IHeapBinary source(compressed.data(), compressed.size());
    IDecompressBinary in(source, 4096);
    // The largest 64-bit count stops at the end of the data without a failure, unlike a read that
    // asks for too much.
    in.skip(~std::uint64_t{0});
    EXPECT_TRUE(in.isEof());
    in.skip(10);
    EXPECT_TRUE(in.isEof());
}

TEST(CompressedStreams, FinishCompletesOnceAndLaterWritesAreInvalid) {
    OHeapBinary out;
    OCompressBinary deflater(out, 6, bufferSize);
    const std::vector<unsigned char> data = sample(5000);
    deflater.write(data.data(), data.size());
    deflater.finish();
    // This has to be a copy: it is compared with the output again after the second finish to show
    // that nothing was appended.
    const std::vector<unsigned char> complete = out.data();
    EXPECT_EQ(data, zlibUncompress(complete, data.size()));
    deflater.finish();
    EXPECT_EQ(complete, out.data());
    try {
        deflater.write(data.data(), 1);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_EQ(StreamError::invalidOperation, e.code().value());
        EXPECT_STREQ("Invalid operation", e.what());
    }
}

TEST(CompressedStreams, FinishReportsAFailingFlushAndTheDestructorSwallowsIt) {
    const std::vector<unsigned char> data = sample(1000);
    {
        FailingTarget target(0);
        OCompressBinary deflater(target, 0, bufferSize);
        // 1000 bytes fit in the buffer, so this write succeeds and the target's refusal first
        // appears in finish.
        deflater.write(data.data(), data.size());
        EXPECT_THROW(deflater.finish(), std::runtime_error);
        // After a failed finish the second call fails too, whereas after a successful one it does
        // nothing.
        EXPECT_THROW(deflater.finish(), BinaryFailure) << "a half-finished stream cannot be completed";
    }
    FailingTarget target(0);
    // The block inside the macro makes the destructor run within the checked statement. The target
    // is declared outside it and outlives the deflater.
    EXPECT_NO_THROW({
        OCompressBinary deflater(target, 0, bufferSize);
        deflater.write(data.data(), data.size());
    });
}

TEST(CompressedStreams, AdaptersCarryTheFlagWordAndHandItBack) {
    OHeapBinary out;
    out.setFlags(2);
    {
        OCompressBinary deflater(out, 0, bufferSize);
        EXPECT_EQ(2, deflater.flags());
        deflater.setFlags(3);
        // The adapter works on its own flag word, taken over at construction; the underlying
        // stream sees the change only once the adapter is destroyed.
        EXPECT_EQ(2, out.flags());
    }
    EXPECT_EQ(3, out.flags());

    IHeapBinary source(out.data().data(), out.data().size());
    source.setFlags(2);
    {
        IDecompressBinary in(source, bufferSize);
        EXPECT_EQ(2, in.flags());
        in.setFlags(5);
        EXPECT_EQ(2, source.flags());
    }
    EXPECT_EQ(5, source.flags());
}
