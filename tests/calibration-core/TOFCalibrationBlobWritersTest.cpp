// The TOF and TOF2 block writers with a test-side codec that marks each block
// it fills: which block is chosen, the sizes and order of the appended pieces,
// the offsets and counts of the variable-length TOF2 blocks, and appending
// behind existing bytes without touching them on failure.
#include "calibration-core/transformation/TOFCalibrationBlobWriters.h"

#include "FakeTransformator.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using namespace mivo::calibration::Transformation;
// Drives the two writer templates with MarkingCodec as their codec argument. transformator()
// builds a fake calibration whose constants and measurement mode info decide the block kind; the
// writer has the codec fill a zeroed block and then hands the bytes to append, which logs each
// size. The tests compare that log and the output with fixed numbers, using the little-endian
// readers below. pieces and refuse are static and outlive a test, so a test clears pieces before
// relying on it and must set refuse back to false.
typedef ICalibrationConstantsFunctionalTemperatureCompensation TempComp;

// Marks byte 0 of every block with the block's size, records the pieces, and
// takes the arrays from the temperature-compensated constants. refuse makes
// every fill throw, as the real codec does for constants of the wrong kind.
struct MarkingCodec {
    // Sizes passed to append, in call order. The codec is used as a type, without an instance, so
    // its state has to be static.
    static std::vector<std::int64_t> pieces;
    static bool refuse;

    // N is deduced from the array reference, so the mark always equals the declared block size.
    // The zero check comes before the refusal: a dirty block raises logic_error even while
    // refusing, and the tests that expect invalid_argument then fail.
    template <std::size_t N>
    static void mark(unsigned char (&block)[N]) {
        for (unsigned char b : block)
            if (b != 0)
                throw std::logic_error("block not zeroed");
        if (refuse)
            throw std::invalid_argument("constants of the wrong kind");
        // The largest block here is 80 bytes, so the size fits in one byte.
        block[0] = static_cast<unsigned char>(N);
    }
    // keep belongs to the caller and holds the constants alive while the returned reference is in
    // use. The cast to a reference throws std::bad_cast when the constants are not
    // temperature-compensated.
    static TempComp& comp(const ICalibrationTransformatorConstPtr& t, ICalibrationConstantsFunctionalPtr& keep) {
        keep = t->GetFunctionalConstants();
        return dynamic_cast<TempComp&>(*keep);
    }

    // The exact array size in each signature is part of the check: a writer that passes a buffer
    // of another length does not compile.
    static void fillTOF(unsigned char (&b)[40], const ICalibrationTransformatorConstPtr&) { mark(b); }
    static void fillTOFRef(unsigned char (&b)[44], const ICalibrationTransformatorConstPtr&) {
        mark(b);
        // Has to follow mark, which rejects a block with any nonzero byte. Offset 40 is the first
        // byte behind the 40-byte part.
        b[40] = 0xEE;  // the reference key
    }
    static void fillTOFCorr(unsigned char (&b)[52], const ICalibrationTransformatorConstPtr&) { mark(b); }
    static void fillTOFTempRef(unsigned char (&b)[64], const ICalibrationTransformatorConstPtr&) { mark(b); }
    static void fillTOF2(unsigned char (&b)[56], const ICalibrationTransformatorConstPtr&) { mark(b); }
    static void fillTOF2Ref(unsigned char (&b)[60], const ICalibrationTransformatorConstPtr&) {
        mark(b);
        // Same marker for TOF2, where the part before the key is 56 bytes long.
        b[56] = 0xEE;
    }
    // Sets only byte 0 and hands out the array, so the offset at 60 and the count at 64 that the
    // test reads must come from the writer.
    static void fillTOF2TempCorr(unsigned char (&b)[68], std::vector<double>& array,
                                 const ICalibrationTransformatorConstPtr& t) {
        mark(b);
        ICalibrationConstantsFunctionalPtr keep;
        array = comp(t, keep).GetTemperatures();
    }
    // Leaves the two offsets at 68 and 72 and the two counts at 76 and 78 zero for the writer to
    // fill in.
    static void fillTOF2TempCorrRef(unsigned char (&b)[80], std::vector<double>& first, std::vector<double>& second,
                                    const ICalibrationTransformatorConstPtr& t) {
        mark(b);
        ICalibrationConstantsFunctionalPtr keep;
        first = comp(t, keep).GetTemperatures();
        second = comp(t, keep).GetCorrectionFactors();
    }
    // Logs the call even when n is 0, so a writer that appended an empty array would show up as an
    // additional piece.
    static void append(std::vector<unsigned char>& out, const unsigned char* bytes, std::int64_t n) {
        pieces.push_back(n);
        out.insert(out.end(), bytes, bytes + n);
    }
};
std::vector<std::int64_t> MarkingCodec::pieces;
bool MarkingCodec::refuse = false;

// Reads little-endian, so bytes 0x60 0 0 0 give 96. The top byte is widened to unsigned before its
// shift, because a value of 0x80 or more shifted by 24 would not fit a signed int. There is no
// bounds check; callers assert the size first.
std::uint32_t u32At(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16At(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Collects the bits from the highest byte down, which makes the result independent of the host's
// byte order, and copies them with memcpy because reading an integer through a double pointer is
// undefined.
double doubleAt(const std::vector<unsigned char>& b, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | b[at + i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// temperatures and factors matter only when compensated is true; the plain constants ignore them.
ICalibrationTransformatorPtr transformator(bool reference, bool compensated, bool tof2,
                                           const std::vector<double>& temperatures = {},
                                           const std::vector<double>& factors = {}) {
    ICalibrationConstantsFunctionalPtr functional;
    // Both arms are converted to the base pointer because the conditional operator needs one
    // common type.
    if (compensated)
        functional = tof2 ? ICalibrationConstantsFunctionalPtr(createConstantsFunctionalTOF2TemperatureCompensation(
                                1, 2, 3, 4, 5, temperatures, factors, TempComp::TEMPERATURES_MEASURED))
                          : ICalibrationConstantsFunctionalPtr(createConstantsFunctionalTOF1TemperatureCompensation(
                                1, 2, 3, temperatures, factors, TempComp::TEMPERATURES_MEASURED));
    else
        functional = tof2 ? ICalibrationConstantsFunctionalPtr(createConstantsFunctionalTOF2(1, 2, 3, 4, 5))
                          : ICalibrationConstantsFunctionalPtr(createConstantsFunctionalTOF1(1, 2, 3));
    const auto t = boost::make_shared<test::FakeTransformator>(functional, createConstantsPhysicalTOF(1, 2));
    // Having measurement mode info is the only difference between a reference calibrator and an
    // ordinary one here, so it is what the block kind must be derived from.
    if (reference)
        t->SetMeasurementModeInfo(boost::make_shared<MeasurementModeInfo>(1, 0, 0, 1));
    return t;
}

struct WriterCase {
    const char* name;
    bool tof2, reference, compensated;
    TOFBlockKind kind;
    unsigned short typeId;
    // Expected append sizes in order. A reference block without compensation is filled as one
    // buffer but appended as two pieces, the block and then its 4-byte key.
    std::vector<std::int64_t> pieces;
};

TEST(TOFCalibrationBlobWritersTest, FixedBlocksByReferenceAndCompensation) {
    // The two compensated TOF2 kinds are absent because their length depends on their arrays; they
    // have their own tests below.
    const WriterCase cases[] = {
        {"TOF1 plain", false, false, false, TOFBlockKind::Plain, 1, {40}},
        {"TOF1 compensated", false, false, true, TOFBlockKind::Compensated, 3, {52}},
        {"TOF1 reference", false, true, false, TOFBlockKind::Reference, 4, {40, 4}},
        {"TOF1 compensated reference", false, true, true, TOFBlockKind::CompensatedReference, 2, {64}},
        {"TOF2 plain", true, false, false, TOFBlockKind::Plain, 9, {56}},
        {"TOF2 reference", true, true, false, TOFBlockKind::Reference, 11, {56, 4}},
    };
    for (const WriterCase& c : cases) {
        const ICalibrationTransformatorPtr t = transformator(c.reference, c.compensated, c.tof2);
        EXPECT_EQ(tofBlockKindOf(*t), c.kind) << c.name;
        EXPECT_EQ(c.tof2 ? tof2BlobTypeId(tofBlockKindOf(*t)) : tofBlobTypeId(tofBlockKindOf(*t)), c.typeId)
            << c.name;
        MarkingCodec::pieces.clear();
        // Three leading bytes stand for data already in the output, so the block has to start at
        // index 3.
        std::vector<unsigned char> out = {9, 8, 7};
        if (c.tof2) {
            writeTOF2CalibrationBlobWith<MarkingCodec>(t, out);
        } else {
            writeTOFCalibrationBlobWith<MarkingCodec>(t, out);
        }
        EXPECT_EQ(MarkingCodec::pieces, c.pieces) << c.name;
        std::int64_t total = 0;
        for (std::int64_t n : c.pieces)
            total += n;
        ASSERT_EQ(out.size(), static_cast<std::size_t>(3 + total)) << c.name;
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(out[2], 7);
        // The mark holds the size of the whole filled buffer, not of the first piece: for the TOF1
        // reference it is 44, although 40 and 4 bytes are appended.
        EXPECT_EQ(out[3], static_cast<unsigned char>(total)) << c.name;  // the filled block itself
        // The compensated reference block is a single piece and carries no 0xEE marker, so the
        // piece count keeps it out. For TOF1 the key is looked up at 3 + 40 = 43.
        if (c.reference && c.pieces.size() == 2) {
            EXPECT_EQ(out[3 + c.pieces[0]], 0xEE) << c.name;  // the key follows its block contiguously
        }
    }
}

// The stored offset counts from the start of the block, not of the output, and is 0 when the array
// is empty. With two temperatures it is 68, the fixed size, and the block takes 68 + 16 = 84
// bytes.
TEST(TOFCalibrationBlobWritersTest, CompensatedTOF2BlockFramesItsTemperatureArray) {
    const struct {
        std::vector<double> temperatures;
        std::uint32_t offset;
    } cases[] = {{{}, 0}, {{21.5, -3.25}, 68}};
    for (const auto& c : cases) {
        const ICalibrationTransformatorPtr t = transformator(false, true, true, c.temperatures);
        EXPECT_EQ(tof2BlobTypeId(tofBlockKindOf(*t)), 10);
        std::vector<unsigned char> out = {1, 2};
        MarkingCodec::pieces.clear();
        writeTOF2CalibrationBlobWith<MarkingCodec>(t, out);
        // Cutting off the two leading bytes makes indexes into block equal to stored offsets.
        const std::vector<unsigned char> block(out.begin() + 2, out.end());
        // Fatal on purpose, since the reads below would run past the end of a shorter block.
        ASSERT_EQ(block.size(), 68 + 8 * c.temperatures.size());
        EXPECT_EQ(u32At(block, 60), c.offset);
        EXPECT_EQ(u16At(block, 64), c.temperatures.size());
        EXPECT_EQ(block[66], 0);
        EXPECT_EQ(block[67], 0);
        for (std::size_t i = 0; i < c.temperatures.size(); ++i)
            EXPECT_EQ(doubleAt(block, 68 + 8 * i), c.temperatures[i]);
        EXPECT_EQ(MarkingCodec::pieces.size(), c.temperatures.empty() ? 1u : 2u);
    }
}

// The second array directly follows the first: two temperatures put the factors at 80 + 2 * 8 =
// 96, and without temperatures they move up to 80. An empty array has offset 0 whatever the other
// one holds.
TEST(TOFCalibrationBlobWritersTest, CompensatedTOF2ReferenceBlockFramesBothArrays) {
    const struct {
        std::vector<double> temperatures, factors;
        std::uint32_t firstOffset, secondOffset;
    } cases[] = {
        {{}, {1.5, 2.5, 3.5}, 0, 80},
        {{20, 21}, {1.5, 2.5, 3.5}, 80, 96},
        {{20, 21}, {}, 80, 0},
        {{}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const ICalibrationTransformatorPtr t = transformator(true, true, true, c.temperatures, c.factors);
        EXPECT_EQ(tof2BlobTypeId(tofBlockKindOf(*t)), 12);
        std::vector<unsigned char> out;
        writeTOF2CalibrationBlobWith<MarkingCodec>(t, out);
        ASSERT_EQ(out.size(), 80 + 8 * (c.temperatures.size() + c.factors.size()));
        EXPECT_EQ(u32At(out, 68), c.firstOffset);
        EXPECT_EQ(u32At(out, 72), c.secondOffset);
        EXPECT_EQ(u16At(out, 76), c.temperatures.size());
        EXPECT_EQ(u16At(out, 78), c.factors.size());
        for (std::size_t i = 0; i < c.temperatures.size(); ++i)
            EXPECT_EQ(doubleAt(out, 80 + 8 * i), c.temperatures[i]);
        for (std::size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_EQ(doubleAt(out, 80 + 8 * (c.temperatures.size() + i)), c.factors[i]);
    }
}

// Goes through all eight combinations of family, reference and compensation. The expectations are
// non-fatal, so the loop runs on after a mismatch and still reaches the line that resets refuse.
TEST(TOFCalibrationBlobWritersTest, RefusedBlockAppendsNothing) {
    MarkingCodec::refuse = true;
    for (bool tof2 : {false, true})
        for (bool reference : {false, true})
            for (bool compensated : {false, true}) {
                const ICalibrationTransformatorPtr t = transformator(reference, compensated, tof2, {20}, {1});
                std::vector<unsigned char> out = {5};
                if (tof2) {
                    EXPECT_THROW(writeTOF2CalibrationBlobWith<MarkingCodec>(t, out), std::invalid_argument);
                } else {
                    EXPECT_THROW(writeTOFCalibrationBlobWith<MarkingCodec>(t, out), std::invalid_argument);
                }
                EXPECT_EQ(out, std::vector<unsigned char>{5});
            }
    MarkingCodec::refuse = false;
}

// The count field has 16 bits, so 65535 is the longest array it can describe; 65536 would wrap to
// 0. The refusal must come before the first append, or out would not stay empty.
TEST(TOFCalibrationBlobWritersTest, ArraysLongerThanTheirCountFieldAreRefused) {
    const ICalibrationTransformatorPtr t = transformator(false, true, true, std::vector<double>(65536, 1.0));
    std::vector<unsigned char> out;
    EXPECT_THROW(writeTOF2CalibrationBlobWith<MarkingCodec>(t, out), std::invalid_argument);
    EXPECT_TRUE(out.empty());
    const ICalibrationTransformatorPtr fits = transformator(false, true, true, std::vector<double>(65535, 1.0));
    writeTOF2CalibrationBlobWith<MarkingCodec>(fits, out);
    EXPECT_EQ(out.size(), 68u + 8 * 65535);
    EXPECT_EQ(u16At(out, 64), 65535);
}

} // namespace
