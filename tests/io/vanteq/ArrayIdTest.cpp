// Array ids split into kind and offset, refuse offsets beyond 56 bits and
// truncated ids; native storage types follow the blocks' layouts.
#include "io/vanteq/ArrayId.h"

#include "io/vanteq/VanteqExceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace mivo::io;
using namespace mivo::io::vanteq_detail;

// Checks how array ids are put together and taken apart, and which native type a stored array is
// given. An id carries its kind in the upper 8 bits and the block's offset in the lower 56, so a
// kind of 0 or a larger offset must be refused. The type tests start from a data type code, or
// from a line layout, a kind and whether the field is stored.
TEST(ArrayId, KindAndOffsetSplitAgain) {
    const struct {
        uint64_t offset;
        ArrayKind kind;
        ArrayId id;
    } cases[] = {
        {0, LineIndexId, 0x1000000000000000ULL},
        {0x1234, ProfileMzId, 0x4300000000001234ULL},
        {(uint64_t(1) << 56) - 1, ProfileIntensityId, 0x42FFFFFFFFFFFFFFULL},
        {0x00ABCDEF01234567ULL, LineField6Id, 0x15ABCDEF01234567ULL},
    };
    // For example, offset 0x1234 with kind 0x43 gives 0x4300000000001234. The offset 2^56 - 1 is
    // the largest that fits and fills all the lower bits without touching the kind.
    for (const auto& c : cases) {
        const ArrayId id = makeArrayId(c.offset, c.kind);
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.kind, arrayIdKind(id));
        EXPECT_EQ(c.offset, arrayIdOffset(id));
    }
}

TEST(ArrayId, IdsOfOneBlockDifferOnlyInTheKind) {
    const ArrayId index = makeArrayId(4096, LineIndexId);
    const ArrayId mz = makeArrayId(4096, LineMzId);
    // XOR cancels equal bits, so zero in the lower 56 bits means equal offsets, and what remains
    // above is the XOR of the two kinds.
    EXPECT_EQ(0u, (index ^ mz) & ((uint64_t(1) << 56) - 1));
    EXPECT_EQ(uint64_t(LineIndexId ^ LineMzId) << 56, index ^ mz);
}

TEST(ArrayId, OffsetOf2To56IsRefused) {
    // The first offset that no longer fits, and the largest possible. Let through, 2^56 would
    // spill into the kind and turn 0x10 into 0x11.
    for (uint64_t offset : {uint64_t(1) << 56, ~uint64_t(0)}) {
        try {
            makeArrayId(offset, LineIndexId);
            FAIL() << "no throw for " << offset;
        } catch (const VanteqFileFormatError& e) {
            EXPECT_STREQ("Offset >= (1<<56).", e.what());
        }
    }
}

TEST(ArrayId, KindZeroIsRefusedAsATruncatedId) {
    const ArrayId full = makeArrayId(0x7B, ProfileMzId);
    // The cast keeps 0x7B, which is 123, and loses the kind byte 0x43.
    const ArrayId truncated = static_cast<uint32_t>(full);
    EXPECT_EQ(0, arrayIdKind(truncated));
    try {
        checkArrayIdKind(truncated);
        FAIL() << "no throw";
    } catch (const VanteqCacheError& e) {
        EXPECT_STREQ("Requested array with non-existing Id 123 (0x7b) - upper 8 bits of the 64-bit Id shouldn't "
                     "be zero; could be a type-conversion error in user's code (accidental truncation to 32 bits).",
                     e.what());
    }
    // An intact id must pass; an exception here would fail the test.
    checkArrayIdKind(full);
    EXPECT_EQ("4827858800541171835 (0x430000000000007b)", arrayIdText(full));
}

TEST(NativeType, ScanDataTypesMapAndOthersAreRefused) {
    EXPECT_EQ(NativeUInt32, nativeTypeOfScanData(6));
    EXPECT_EQ(NativeFloat, nativeTypeOfScanData(9));
    EXPECT_EQ(NativeDouble, nativeTypeOfScanData(10));
    // 5, 7 and 11 lie right beside accepted codes.
    for (uint32_t dataType : {0u, 5u, 7u, 11u}) {
        try {
            nativeTypeOfScanData(dataType);
            FAIL() << "no throw for " << dataType;
        } catch (const VanteqFileFormatError& e) {
            EXPECT_EQ("ScanSpectrumBlock unsupported format " + std::to_string(dataType), e.what());
        }
    }
}

TEST(NativeType, LineFieldsFollowTheLayoutKind) {
    const struct {
        uint32_t layout;
        ArrayKind kind;
        bool stored;
        NativeType type;
    } cases[] = {
        {1, LineIndexId, true, NativeFloat},      {1, LineSnrId, true, NativeFloat},
        {2, LineIndexId, true, NativeDouble},     {2, LineField6Id, true, NativeDouble},
        {3, LineIndexId, true, NativeDouble},     {3, LineIntensityId, true, NativeFloat},
        {3, LinePeakAreaId, true, NativeFloat},   {2, LineIndexId, false, NativeNotAvailable},
        {3, LineIndexWidthId, false, NativeNotAvailable},
    };
    // A field that is not stored has no type, whatever its layout: LineIndexId in layout 2 is
    // double when stored and NativeNotAvailable otherwise. Layout 3 mixes types, with double for
    // the index and float for intensity and peak area.
    for (const auto& c : cases)
        EXPECT_EQ(c.type, nativeTypeOfLineField(c.layout, c.kind, c.stored));
    EXPECT_THROW(nativeTypeOfLineField(4, LineIndexId, true), VanteqFileFormatError);
}
