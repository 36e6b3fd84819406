// Writer of synthetic analyses for the tests of the raw-format reader and of
// everything built on it: an analysis described as data, laid out as main,
// index and extra files in one call. Decoder: io/vanteq/zorlib/ (ZORBlockedReader and the block parsers).
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace mivo { namespace test {

// Key bytes in stored order.
struct ZorKey {
    uint8_t polarity = 0;
    uint8_t acquisitionMode = 0;
    uint8_t msLevel = 0;
    uint8_t scanMode = 0;
};

// One entry of a variable table; which fields count depends on the table's type.
struct ZorTableEntry {
    uint16_t variableIndex = 0;
    bool isInt = false;       // value tables: an int variable (else a double)
    int32_t intValue = 0;
    double doubleValue = 0.0;
    std::string text;         // string tables: the stored text field, NULs kept
    std::vector<int32_t> ints;
    std::vector<double> doubles;
    std::vector<std::string> texts;           // typed string tables, written NUL-terminated
    boost::optional<std::string> rawBytes;    // typed string tables: stored bytes in place of texts
    boost::optional<uint16_t> valueCount;     // typed tables: stored value count in place of the real one

    static ZorTableEntry ofInt(uint16_t index, int32_t v);
    static ZorTableEntry ofDouble(uint16_t index, double v);
    static ZorTableEntry ofText(uint16_t index, std::string s);
    static ZorTableEntry ofInts(uint16_t index, std::vector<int32_t> v);
    static ZorTableEntry ofDoubles(uint16_t index, std::vector<double> v);
    static ZorTableEntry ofTexts(uint16_t index, std::vector<std::string> v);
};

// A variable table of any of the ten types (0x01, 0x02, 0x0D, 0x0E, 0x11 to 0x13, 0x21 to 0x23);
// the key is written for the extended types only.
struct ZorTable {
    uint16_t type = 0x01;
    ZorKey key;
    std::vector<ZorTableEntry> entries;
};

struct ZorVariableDescription {
    uint16_t variableIndex = 0;
    uint8_t typeCode = 10;  // 5 int32, 10 double, 11 text
    uint8_t vectorFlag = 0;
    std::array<std::string, 6> texts;  // permanent name, group, display name, value text, format, dimension
};

struct ZorDescription {
    std::array<std::string, 10> texts;  // 1 instrument, 2 operator, 3 software, 4 version, 5 method, 8 sample, 9 description
    uint8_t sourceType = 0;
    uint16_t family = 0;
    float serialNumber = 0.0f;
    uint8_t revision = 0;
};

struct ZorHeader {
    uint32_t timebase = 1000;  // microseconds
    uint8_t day = 1, month = 1;
    uint16_t year = 2020;
    int16_t utcOffsetMinutes = 0;
    uint16_t milliseconds = 0;
    uint8_t second = 0, minute = 0, hour = 0;
    std::string text;
    boost::optional<ZorDescription> description = ZorDescription();
    boost::optional<std::vector<ZorVariableDescription>> variables = std::vector<ZorVariableDescription>();
    std::vector<std::string> referenceCalibrations;  // calibration blobs, one calibration block each
};

struct ZorInstrumentInfo {
    std::array<std::string, 3> texts;
    uint16_t entryCount = 0;  // 24-byte entries, each giving 24 as its distance to the next
};

struct ZorCompressionEntry {
    std::string guid;  // 16 bytes, Windows layout as stored
    std::string name;
};

// The 16 bytes of a compressor's id (its hyphenated text) as the raw file stores them.
std::string storedCompressorGuid(const std::string& uuidText);

struct ZorQuickInfo {
    uint64_t retentionTime = 0;
    boost::optional<uint32_t> spectrumNumber;  // default: the spectrum condition's number
    float lowerIndex = 0.0f, upperIndex = 0.0f;
    float maximumIntensity = 0.0f, summedIntensity = 0.0f;
    ZorKey key;  // msLevel is also the stored precursor count
    uint16_t calibrationTypeId = 0;
    uint16_t highPrecisionFlag = 0;
    std::vector<float> precursors;
    std::string calibration;  // the calibration bytes after the blob head
};

struct ZorSegment {
    uint32_t number = 1;
    std::vector<ZorTable> tables;
    boost::optional<uint32_t> subBlockOffset;  // stored offset in place of the real one
};

struct ZorSpectrum {
    uint32_t segment = 1;
    uint32_t number = 1;
    std::vector<ZorTable> tables;
    boost::optional<std::string> calibration;  // the blob of a calibration sub-block
    boost::optional<std::vector<uint32_t>> msmsWords;
    boost::optional<ZorQuickInfo> quickInfo;  // its record in the extra file
};

// Any other main-file block, written as its 8-byte header and this body, and indexed under its type.
struct ZorRawBlock {
    uint16_t type = 0;
    std::string body;
};

typedef std::variant<ZorSegment, ZorSpectrum, ZorRawBlock> ZorMainBlock;

struct ZorAnalysis {
    ZorHeader header;
    boost::optional<ZorInstrumentInfo> instrumentInfo;
    boost::optional<std::vector<ZorCompressionEntry>> compression = std::vector<ZorCompressionEntry>{
        {std::string("\x4A\xE6\xB2\x6B\xA0\x27\x75\x45\xA6\x6A\x4E\x31\x2C\x8B\x9A\xD7", 16), "ZLib"}};
    std::vector<ZorMainBlock> blocks;  // after header, instrument and compression information
};

// Where a written block, sub-block or container entry lies.
struct ZorSpan {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint16_t type = 0;
    bool topLevel = false;
};

struct ZorWrittenAnalysis {
    boost::filesystem::path directory, main, index, extra;
    std::vector<ZorSpan> mainSpans, indexSpans, extraSpans;  // in file order, parents before their parts
    std::vector<uint64_t> blockOffsets;  // main-file offset of each of ZorAnalysis::blocks
};

class ZorAnalysisWriter {
public:
    // Writes "analysis.zor", "analysis.zor_idx" and "analysis.zor_xtr" into dir.
    static ZorWrittenAnalysis write(const ZorAnalysis& analysis, const boost::filesystem::path& dir);

    // Single blocks, as the writer lays them out.
    static std::string encodeTable(const ZorTable& table);
    static std::string encodeCalibrationBlock(const std::string& blob);
    // A calibration blob: type id, high-precision flag, then the calibration bytes.
    static std::string calibrationBlob(uint16_t typeId, uint16_t highPrecision, const std::string& bytes);

    // Overwrites width (1, 2, 4 or 8) little-endian bytes of a file at offset.
    static void patch(const boost::filesystem::path& file, uint64_t offset, uint64_t value, int width);
};

// The spectrum blocks, as ZorRawBlock bodies of type 0x1001 (profile) and 0x1002 (line).
// Decoder: io/vanteq/zorlib/ScanSpectrumBlock.h and LineSpectrumBlock.h.
struct ZorProfileSpectrum {
    uint8_t dataType = 6;
    uint8_t elementSize = 4;
    uint8_t sourceDataType = 0;
    uint32_t dataSize = 0;  // raw data: the number of values; compressed data: the number of bytes
    std::string data;       // the stored bytes

    // Raw little-endian values of a data type (5, 6, 7, 9 or 10), each converted from v.
    static ZorProfileSpectrum raw(uint8_t type, const std::vector<double>& v);
    // Compressed data (made by a compressor) of values whose type was sourceType.
    static ZorProfileSpectrum compressed(uint8_t sourceType, const std::string& bytes);
};

struct ZorLineSpectrum {
    uint32_t layout = 1;  // 1 float/float, 2 double/double, 3 double index and float fields
    std::array<boost::optional<std::vector<double>>, 6> fields;  // 0x10 to 0x15; none: stored offset 0
    boost::optional<uint32_t> lineCount;                         // stored in place of the fields' length
    std::array<boost::optional<uint32_t>, 6> offsets;            // stored in place of the real offsets
};

ZorRawBlock profileSpectrumBlock(const ZorProfileSpectrum& p);
ZorRawBlock lineSpectrumBlock(const ZorLineSpectrum& l);

}} // namespace mivo::test
