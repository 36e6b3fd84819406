// The catalogue of variable descriptions in the analysis header: per variable
// its index (by which the tables refer to it), element type, vector flag and
// six texts (permanent name, display texts, dimension).
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "io/vanteq/zorlib/ZORResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class BlockCursor;

class VarTabDescEntryBlock {
public:
    uint16_t entrySize = 0;
    uint16_t variableIndex = 0;
    uint8_t typeCode = 0;    // 5 int32, 10 double, 11 text
    uint8_t vectorFlag = 0;  // 1 = vector-valued
    uint16_t textOffsets[6] = {};
    std::string permanentName;
    std::string displayGroupName;
    std::string displayName;
    std::string displayValueText;
    std::string displayFormat;
    std::string displayDimension;

    // Reads one entry at the catalogue cursor and moves the cursor to the entry's end.
    void Read(BlockCursor& catalogue);
};

class VarTabDescBlock {
public:
    _RESOURCE_HEADER header = {0, RESTYPE_VAR_TAB_DESC, ZOR_BLOCK_VERSION};
    uint16_t entryOffset = 0;
    uint16_t entryCount = 0;
    std::vector<VarTabDescEntryBlock> entries;  // file order

    void Read(mivo::io::ZORBlockedReader& r);
};

}}} // namespace MIVO::io::ZOR
