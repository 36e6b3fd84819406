// Building, splitting and checking array ids, and the native storage types that
// follow from the spectrum blocks' layouts.
#include "io/vanteq/ArrayId.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqExceptions.h"

#include <sstream>

namespace mivo { namespace io {

// The limit is checked before the bits are combined, since a larger offset would run into the kind
// bits and name another array. Offset 0x1000 with LineMzId (0x16) gives 0x1600000000001000.
ArrayId makeArrayId(uint64_t offset, ArrayKind kind) {
    if (offset >= ArrayIdOffsetLimit)
        MIVO_THROW(VanteqFileFormatError("Offset >= (1<<56)."));
    return (static_cast<uint64_t>(kind) << 56) | offset;
}

// The decimal form is streamed first because std::hex stays in force for later numbers: id 255
// gives "255 (0xff)".
std::string arrayIdText(ArrayId id) {
    std::ostringstream text;
    text << id << " (0x" << std::hex << id << ")";
    return text.str();
}

// Only kind 0 is refused; an unknown kind other than 0 passes here.
void checkArrayIdKind(ArrayId id) {
    if (arrayIdKind(id) == 0)
        MIVO_THROW(VanteqCacheError("Requested array with non-existing Id " + arrayIdText(id) +
                                    " - upper 8 bits of the 64-bit Id shouldn't be zero; could be a "
                                    "type-conversion error in user's code (accidental truncation to 32 bits)."));
}

namespace vanteq_detail {

NativeType nativeTypeOfScanData(uint32_t dataType) {
    switch (dataType) {
    case 6: return NativeUInt32;
    case 9: return NativeFloat;
    case 10: return NativeDouble;
    default: MIVO_THROW(VanteqFileFormatError("ScanSpectrumBlock unsupported format " + std::to_string(dataType)));
    }
}

// An unstored field returns before the layout kind is looked at, so a bad layout kind raises only
// for stored fields. Under layout 3, kind 0x10 is double and 0x11 float.
NativeType nativeTypeOfLineField(uint32_t layoutKind, uint8_t kind, bool stored) {
    if (!stored)
        return NativeNotAvailable;
    switch (layoutKind) {
    case 1: return NativeFloat;
    case 2: return NativeDouble;
    case 3: return kind == LineIndexId ? NativeDouble : NativeFloat;
    default: MIVO_THROW(VanteqFileFormatError("Shouldn't happen"));
    }
}

} // namespace vanteq_detail

}} // namespace mivo::io
