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

} // namespace

void IndexEntry::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = entryBody(r);
    c.requireRoom(1, INDEX_ENTRY_SIZE, "Index entry size");
    indexedType = c.u16("Index entry");
    c.seek(12, "Index entry");
    entryIndexNo = c.u32("Index entry");
    blockOffset = c.u64("Index entry");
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

    BlockCursor q = entry.window(recordOffset, QUICK_INFO_FIXED_SIZE, "Quick-info record");
    recordSize = q.u16("Quick-info record");
    precursorOffset = q.u16("Quick-info record");
    calibrationOffset = q.u16("Quick-info record");
    q.seek(8, "Quick-info record");
    retentionTime = q.u64("Quick-info record");
    q.seek(20, "Quick-info record");
    spectrumNumber = q.u32("Quick-info record");
    q.seek(28, "Quick-info record");
    lowerAcquisitionIndex = q.f32("Quick-info record");
    upperAcquisitionIndex = q.f32("Quick-info record");
    q.seek(40, "Quick-info record");
    maximumIntensity = q.f32("Quick-info record");
    summedIntensity = q.f32("Quick-info record");
    polarity = q.u8("Quick-info record");
    acquisitionMode = q.u8("Quick-info record");
    msLevel = q.u8("Quick-info record");
    scanMode = q.u8("Quick-info record");
    q.seek(56, "Quick-info record");
    calibrationTypeId = q.u16("Quick-info record");
    highPrecisionFlag = q.u16("Quick-info record");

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
