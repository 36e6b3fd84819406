// The run-wide blocks of the main file: the analysis header with its
// description, variable catalogue and pool of reference calibrations, the
// instrument information and the compression information.
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "io/vanteq/zorlib/CalibrationBlock.h"
#include "io/vanteq/zorlib/SubBlockDirectory.h"
#include "io/vanteq/zorlib/VarTabDescBlock.h"
#include "io/vanteq/zorlib/ZORResource.h"

#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class BlockCursor;

// Instrument and run texts.
class AnalysisDescriptionBlock {
public:
    _RESOURCE_HEADER header = {0, RESTYPE_ANALYSIS_DESCRIPTION, ZOR_BLOCK_VERSION};
    uint32_t textOffsets[10] = {};
    std::string texts[10];  // offset-list order; 0, 6 and 7 are not used
    uint8_t instrumentSourceType = 0;
    uint16_t instrumentFamily = 0;
    float instrumentSerialNumber = 0.0f;
    uint8_t instrumentRevision = 0;

    const std::string& instrumentName() const { return texts[1]; }
    const std::string& operatorName() const { return texts[2]; }
    const std::string& acquisitionSoftware() const { return texts[3]; }
    const std::string& acquisitionSoftwareVersion() const { return texts[4]; }
    const std::string& acquisitionMethod() const { return texts[5]; }
    const std::string& sampleName() const { return texts[8]; }
    const std::string& description() const { return texts[9]; }

    void Read(mivo::io::ZORBlockedReader& r);
};

// From an analysis header's sub-block directory: the first description, the first variable catalogue
// and all calibration blocks in file order. Members whose sub-block is absent stay empty.
void readAnalysisHeaderSubBlocks(SubBlockDirectory& dir, mivo::io::ZORBlockedReader& r,
                                 std::shared_ptr<AnalysisDescriptionBlock>& description,
                                 std::shared_ptr<VarTabDescBlock>& variableDescriptions,
                                 std::vector<std::shared_ptr<CalibrationBlock>>& referenceCalibrations);

// ANALYSIS_HEADER: timebase, acquisition date, and its sub-blocks.
class AnalysisHeaderBlock {
public:
    _RESOURCE_HEADER header = {0, ANALYSIS_HEADER, ZOR_BLOCK_VERSION};
    uint32_t textOffset = 0;
    uint32_t subBlockOffset = 0;  // 0 = none
    uint16_t textLength = 0;
    std::string text;             // read, not used
    uint32_t timebase = 0;        // microseconds
    uint8_t day = 0;              // acquisition date and time, UTC
    uint8_t month = 0;
    uint16_t year = 0;
    int16_t utcOffsetMinutes = 0;
    uint16_t milliseconds = 0;
    uint8_t second = 0;
    uint8_t minute = 0;
    uint8_t hour = 0;

    std::shared_ptr<AnalysisDescriptionBlock> description;
    std::shared_ptr<VarTabDescBlock> variableDescriptions;
    std::vector<std::shared_ptr<CalibrationBlock>> referenceCalibrations;

    double timebaseSeconds() const { return timebase * 1e-6; }

    // Reads the head, its text and the sub-blocks at the reader's position.
    void Read(mivo::io::ZORBlockedReader& r);
};

// INSTRUMENT_INFO: texts 1 and 3 are the parts of the serial number; text 2 and the entries are kept unused.
class InstrumentInfoBlock {
public:
    _RESOURCE_HEADER header = {0, INSTRUMENT_INFO, ZOR_BLOCK_VERSION};
    uint32_t textOffsets[3] = {};
    uint16_t textLengths[3] = {};
    uint32_t entryOffset = 0;
    uint16_t entryCount = 0;
    std::string texts[3];
    std::vector<std::vector<uint8_t>> entries;  // 24 bytes each, as read

    void Read(mivo::io::ZORBlockedReader& r);
};

// One entry of COMPRESSION_INFO: the compressor's GUID (Windows layout, as stored) and name.
struct CompressionInfoEntry {
    uint16_t entrySize = 0;
    uint16_t nameLength = 0;
    uint8_t compressorId[16] = {};
    std::string name;

    // The GUID in UUID byte order: its first three fields brought to big-endian.
    boost::uuids::uuid compressorUuid() const;
    // Lower-case hyphenated text, as the cache's Info row holds it.
    std::string compressorUuidText() const;
};

// The entries of a COMPRESSION_INFO block from its entry offset, given the count; the cursor spans the block.
void readCompressionInfoEntries(BlockCursor& block, uint16_t entryOffset, uint8_t entryCount,
                                std::vector<CompressionInfoEntry>& entries);

// COMPRESSION_INFO: the id of the compressor of the profile data.
class CompressionInfoBlock {
public:
    _RESOURCE_HEADER header = {0, COMPRESSION_INFO, ZOR_BLOCK_VERSION};
    uint16_t entryOffset = 0;
    uint8_t entryCount = 0;
    std::vector<CompressionInfoEntry> entries;

    void Read(mivo::io::ZORBlockedReader& r);
};

}}} // namespace MIVO::io::ZOR
