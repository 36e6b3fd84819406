// The condition blocks of the main file: the acquisition settings of one
// segment and of one spectrum, each carrying its variable tables as
// sub-blocks, and the MS/MS parameters of a spectrum.
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "io/vanteq/zorlib/CalibrationBlock.h"
#include "io/vanteq/zorlib/VarTabBlocks.h"
#include "io/vanteq/zorlib/ZORResource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

// MS/MS parameter words, kept but not interpreted.
class MSMSParameterBlock {
public:
    _RESOURCE_HEADER header = {0, RESTYPE_MSMS_PARAMETER, ZOR_BLOCK_VERSION};
    uint32_t wordOffset = 0;
    uint32_t wordCount = 0;
    std::vector<uint32_t> words;

    // Reads the block at the reader's position (no type check); leaves the stream at the block's end.
    void Read(mivo::io::ZORBlockedReader& r);
};

// The settings of one segment: one plain table of each kind (the first in file order) and every
// extended table of each kind, in file order. Absent members stay empty.
class SegmentConditionBlock {
public:
    _RESOURCE_HEADER header = {0, RESTYPE_SEGMENT_CONDITION, ZOR_BLOCK_VERSION};
    uint32_t subBlockOffset = 0;  // 0 = no sub-blocks
    uint32_t segmentNumber = 0;   // counted from 1

    std::shared_ptr<VarTabValueBlock> valueTable;
    std::shared_ptr<VarTabStringBlock> stringTable;
    std::shared_ptr<TypedVarTabIntBlock> intTable;
    std::shared_ptr<TypedVarTabDoubleBlock> doubleTable;
    std::shared_ptr<TypedVarTabStringBlock> stringVectorTable;
    std::vector<std::shared_ptr<VarTabValueBlockExtended>> extendedValueTables;
    std::vector<std::shared_ptr<VarTabStringBlockExtended>> extendedStringTables;
    std::vector<std::shared_ptr<TypedVarTabIntBlockExtended>> extendedIntTables;
    std::vector<std::shared_ptr<TypedVarTabDoubleBlockExtended>> extendedDoubleTables;
    std::vector<std::shared_ptr<TypedVarTabStringBlockExtended>> extendedStringVectorTables;

    // Reads the block and its tables at the reader's position.
    void Read(mivo::io::ZORBlockedReader& r);
};

// The settings of one spectrum: one table of each plain kind, its calibration and MS/MS parameters.
class SpectrumConditionBlock {
public:
    _RESOURCE_HEADER header = {0, RESTYPE_SPECTRUM_CONDITION, ZOR_BLOCK_VERSION};
    uint32_t subBlockOffset = 0;
    uint32_t segmentNumber = 0;
    uint32_t spectrumNumber = 0;  // counted from 1; the spectrum's id in the cache

    std::shared_ptr<VarTabValueBlock> valueTable;
    std::shared_ptr<VarTabStringBlock> stringTable;
    std::shared_ptr<CalibrationBlock> calibration;
    std::shared_ptr<MSMSParameterBlock> msmsParameters;
    std::shared_ptr<TypedVarTabIntBlock> intTable;
    std::shared_ptr<TypedVarTabDoubleBlock> doubleTable;
    std::shared_ptr<TypedVarTabStringBlock> stringVectorTable;

    void Read(mivo::io::ZORBlockedReader& r);
};

}}} // namespace MIVO::io::ZOR
