// The bodies of the container entries of the index and extra files: the
// index entry that locates a main-file block, and the quick-info record that
// summarises one spectrum (time, key, intensities, precursors, calibration).
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include <cstdint>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

// FILE_CONTAINER_INDEX_ENTRY: 24 bytes at offset 12 of an index-file entry.
struct IndexEntry {
    uint16_t indexedType = 0;   // the _RESOURCE_TYPE of the indexed main-file block
    uint32_t entryIndexNo = 0;  // running number within its kind; for spectrum conditions the spectrum id - 1
    uint64_t blockOffset = 0;   // absolute offset of the indexed block in the main file

    // The cache's spectrum id of a spectrum-condition entry, computed in 64 bits.
    uint64_t spectrumId() const { return static_cast<uint64_t>(entryIndexNo) + 1; }

    // Reads the entry with the stream at the body of the entry found by the reader's last nextResource.
    void Read(mivo::io::ZORBlockedReader& r);
};

// The quick-info record of one spectrum in an extra-file entry.
class QuickInfoRecord {
public:
    uint16_t recordSize = 0;         // the record ends here, calibration bytes included
    uint16_t precursorOffset = 0;    // 0 = none
    uint16_t calibrationOffset = 0;  // 0 = none
    uint64_t retentionTime = 0;      // timebase units
    uint32_t spectrumNumber = 0;     // counted from 1
    float lowerAcquisitionIndex = 0.0f;
    float upperAcquisitionIndex = 0.0f;
    float maximumIntensity = 0.0f;
    float summedIntensity = 0.0f;
    uint8_t polarity = 0;  // the four key bytes, in stored order
    uint8_t acquisitionMode = 0;
    uint8_t msLevel = 0;  // 0 = MS^1; also the number of precursor masses
    uint8_t scanMode = 0;
    uint16_t calibrationTypeId = 0;
    uint16_t highPrecisionFlag = 0;
    std::vector<float> precursorMasses;
    std::vector<uint8_t> calibrationBytes;

    // The spectrum's calibration blob: type id and high-precision flag (little-endian u16 each), then the
    // calibration bytes.
    std::vector<uint8_t> calibrationBlob() const;
    // The same into a buffer the caller keeps from record to record.
    void calibrationBlobInto(std::vector<uint8_t>& blob) const;

    // Reads the body of the entry found by the reader's last nextResource, the stream at the entry's
    // offset 12; leaves the stream at the record's end. The record must lie within the entry.
    void Read(mivo::io::ZORBlockedReader& r);
};

}}} // namespace MIVO::io::ZOR
