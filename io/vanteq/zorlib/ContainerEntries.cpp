// Parsers of the index entry and the quick-info record; both stay within the
// container entry that the walk found.
#include "io/vanteq/zorlib/ContainerEntries.h"

#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <cstring>
#include <sstream>

namespace MIVO { namespace io { namespace ZOR {

namespace {

constexpr uint64_t INDEX_ENTRY_SIZE = 24;
constexpr uint64_t EXTRA_ENTRY_HEAD_SIZE = 12;
constexpr uint64_t QUICK_INFO_FIXED_SIZE = 60;

// The body of the current entry: from the stream position to the end of the entry of the last walk step.
BlockCursor entryBody(mivo::io::ZORBlockedReader& r) {
    const uint64_t here = r.tell();
    if (here < r.position() || here > r.entryEnd()) {
        std::ostringstream s;
        s << "Entry body at offset " << here << " lies outside the container entry at [" << r.position() << ", "
          << r.entryEnd() << ").";
        r.formatError(s.str());
    }
    return BlockCursor(r, here, r.entryEnd());
}

// Little-endian fields of a record read whole.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const uint8_t* p) { return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32); }
float leF32(const uint8_t* p) {
    const uint32_t bits = le32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

void IndexEntry::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = entryBody(r);
    c.requireRoom(1, INDEX_ENTRY_SIZE, "Index entry size");
    uint8_t stored[INDEX_ENTRY_SIZE];
    c.read(stored, sizeof stored, "Index entry");
    indexedType = le16(stored);
    entryIndexNo = le32(stored + 12);
    blockOffset = le64(stored + 16);
}

std::vector<uint8_t> QuickInfoRecord::calibrationBlob() const {
    std::vector<uint8_t> blob;
    calibrationBlobInto(blob);
    return blob;
}

void QuickInfoRecord::calibrationBlobInto(std::vector<uint8_t>& blob) const {
    blob.resize(4 + calibrationBytes.size());
    blob[0] = static_cast<uint8_t>(calibrationTypeId & 0xFF);
    blob[1] = static_cast<uint8_t>(calibrationTypeId >> 8);
    blob[2] = static_cast<uint8_t>(highPrecisionFlag & 0xFF);
    blob[3] = static_cast<uint8_t>(highPrecisionFlag >> 8);
    if (!calibrationBytes.empty())
        std::memcpy(blob.data() + 4, calibrationBytes.data(), calibrationBytes.size());
}

void QuickInfoRecord::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor entry = entryBody(r);
    entry.requireRoom(1, EXTRA_ENTRY_HEAD_SIZE, "Extra entry head");
    entry.seek(4, "Extra entry head");
    const uint16_t recordOffset = entry.u16("Extra entry head");
    entry.seek(recordOffset, "Quick-info record offset");
    entry.requireRoom(1, QUICK_INFO_FIXED_SIZE, "Quick-info record offset");

    // The fixed part in one read: the extra scan parses one record per spectrum.
    BlockCursor q = entry.window(recordOffset, QUICK_INFO_FIXED_SIZE, "Quick-info record");
    uint8_t fixed[QUICK_INFO_FIXED_SIZE];
    q.read(fixed, sizeof fixed, "Quick-info record");
    recordSize = le16(fixed);
    precursorOffset = le16(fixed + 2);
    calibrationOffset = le16(fixed + 4);
    retentionTime = le64(fixed + 8);
    spectrumNumber = le32(fixed + 20);
    lowerAcquisitionIndex = leF32(fixed + 28);
    upperAcquisitionIndex = leF32(fixed + 32);
    maximumIntensity = leF32(fixed + 40);
    summedIntensity = leF32(fixed + 44);
    polarity = fixed[48];
    acquisitionMode = fixed[49];
    msLevel = fixed[50];
    scanMode = fixed[51];
    calibrationTypeId = le16(fixed + 56);
    highPrecisionFlag = le16(fixed + 58);

    // The record's own size bounds what follows the fixed part; it must lie within the entry.
    if (recordSize < QUICK_INFO_FIXED_SIZE) q.fail("Quick-info record size", recordSize, q.begin());
    BlockCursor record = entry.window(recordOffset, recordSize, "Quick-info record size");

    precursorMasses.clear();
    if (precursorOffset != 0 && msLevel != 0) {
        record.seek(precursorOffset, "Quick-info precursor offset");
        record.requireRoom(msLevel, 4, "Quick-info precursor count");
        precursorMasses.resize(msLevel);
        for (auto& m : precursorMasses) m = record.f32("Quick-info precursor mass");
    }
    calibrationBytes.clear();
    if (calibrationOffset != 0) {
        if (calibrationOffset > recordSize)
            record.fail("Quick-info calibration offset", calibrationOffset, record.begin());
        record.seek(calibrationOffset, "Quick-info calibration offset");
        // Read into the record's own buffer: a scan reuses one record for every entry.
        calibrationBytes.resize(static_cast<size_t>(record.remaining()));
        record.read(calibrationBytes.data(), calibrationBytes.size(), "Quick-info calibration bytes");
    }
    r.seek(record.end());
}

}}} // namespace MIVO::io::ZOR
