// The framing shared by the three raw files of an analysis: the 8-byte resource
// header that opens every block and sub-block, the block type numbers and the
// one valid format version.
#pragma once

#include <cstdint>

namespace MIVO { namespace io { namespace ZOR {

typedef uint16_t _VERSION;

// The only version a block of these files may carry.
constexpr _VERSION ZOR_BLOCK_VERSION = 0xBFA0;

// Block types known to the readers; other values occur and are passed over by walkers.
enum _RESOURCE_TYPE : uint16_t {
    RESTYPE_VAR_TAB = 0x0001,
    RESTYPE_STRING_TAB = 0x0002,
    RESTYPE_MSMS_PARAMETER = 0x0005,
    RESTYPE_CALIBRATION = 0x0006,
    RESTYPE_VAR_TAB_EXTENDED = 0x000D,
    RESTYPE_STRING_TAB_EXTENDED = 0x000E,
    RESTYPE_TYPED_INT_TAB = 0x0011,
    RESTYPE_TYPED_DOUBLE_TAB = 0x0012,
    RESTYPE_TYPED_STRING_TAB = 0x0013,
    RESTYPE_TYPED_INT_TAB_EXTENDED = 0x0021,
    RESTYPE_TYPED_DOUBLE_TAB_EXTENDED = 0x0022,
    RESTYPE_TYPED_STRING_TAB_EXTENDED = 0x0023,
    INSTRUMENT_INFO = 0x0024,
    RESTYPE_SCAN_SPECTRUM = 0x1001,
    RESTYPE_LINE_SPECTRUM = 0x1002,
    RESTYPE_SEGMENT_CONDITION = 0x2001,
    RESTYPE_SPECTRUM_CONDITION = 0x2002,
    ANALYSIS_HEADER = 0x3001,
    RESTYPE_VAR_TAB_DESC = 0x3002,
    RESTYPE_ANALYSIS_DESCRIPTION = 0x3003,
    COMPRESSION_INFO = 0x4003,
    FILE_CONTAINER_INDEX_ENTRY = 0x5001,
    RESTYPE_END_OF_CONTAINER = 0x5003,
};

// Opens every block: its whole length (this header included), its type and the format version.
struct _RESOURCE_HEADER {
    uint32_t size = 0;
    uint16_t type = 0;
    _VERSION version = ZOR_BLOCK_VERSION;
};

constexpr uint64_t RESOURCE_HEADER_SIZE = 8;

}}} // namespace MIVO::io::ZOR
