// Array ids: the 64-bit names under which the cache lists the numeric arrays of a
// spectrum, the array kind in the upper 8 bits and the main-file offset of the
// spectrum block in the lower 56; and the element types arrays are stored in.
#pragma once

#include <cstdint>
#include <string>

namespace mivo { namespace io {

typedef uint64_t ArrayId;

// The values of an id's upper 8 bits. Kind 0 names no array.
enum ArrayKind : uint8_t {
    LineIndexId = 0x10,
    LineIntensityId = 0x11,
    LineIndexWidthId = 0x12,
    LinePeakAreaId = 0x13,
    LineSnrId = 0x14,
    LineField6Id = 0x15,
    LineMzId = 0x16,
    ProfileIntensityId = 0x42,
    ProfileMzId = 0x43,
};

const uint64_t ArrayIdOffsetLimit = uint64_t(1) << 56;

// kind × 2^56 + offset; an offset of 2^56 or more raises VanteqFileFormatError.
ArrayId makeArrayId(uint64_t offset, ArrayKind kind);

inline uint8_t arrayIdKind(ArrayId id) { return static_cast<uint8_t>(id >> 56); }
inline uint64_t arrayIdOffset(ArrayId id) { return id & (ArrayIdOffsetLimit - 1); }

// "<decimal> (0x<hex>)", the form in which ids appear in messages.
std::string arrayIdText(ArrayId id);

// Refuses an id of kind 0 (most often one truncated to 32 bits on the caller's
// side) with VanteqCacheError.
void checkArrayIdKind(ArrayId id);

namespace vanteq_detail {

// The element type of an array as stored.
enum NativeType {
    NativeFloat = 1,
    NativeDouble = 2,
    NativeUInt32 = 3,
    NativeNotAvailable = 99,
};

// The native type of a scan block's values from its data type (6, 9 or 10);
// any other data type raises VanteqFileFormatError.
NativeType nativeTypeOfScanData(uint32_t dataType);

// The native type of a stored line field (kinds 0x10 to 0x15) by the line block's
// layout kind: 1 float fields, 2 double fields, 3 a double field 0x10 and float
// others. A field the block does not store is not available.
NativeType nativeTypeOfLineField(uint32_t layoutKind, uint8_t kind, bool stored);

} // namespace vanteq_detail

}} // namespace mivo::io
