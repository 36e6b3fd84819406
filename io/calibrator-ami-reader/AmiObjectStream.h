// The object stream of "Calibrator.ami": the bounded cursor over the file's blob, the
// tags of its record types, version acceptance, value and record arrays, and the reads
// of transformators embedded in records. Every record reader of this folder builds on it.
#pragma once

#include "binaryio/ContainerRecords.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/MagicNumber.h"
#include "binaryio/VersionNumber.h"
#include "io/calibrator-ami-reader/TransformatorServices.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <vector>

namespace mivo { namespace io {

// The blob as a memory stream in 32-bit container mode; it never reads outside the blob
// and carries the services through which embedded transformators are read.
class AmiObjectStream : public binaryio::IHeapBinary {
public:
    AmiObjectStream(const unsigned char* data, std::uint64_t size, const TransformatorServices& services)
        : binaryio::IHeapBinary(data, size), services_(services) {}

    const TransformatorServices& services() const { return services_; }

private:
    const TransformatorServices& services_;
};

enum class AmiRecord {
    Organizer,
    ReferenceCalibrators,
    ReferenceCalibrator,
    LockMassManager,
    LockMassCalibration,
    LockMassParameters,
    ReferenceMassList,
    SingleCalibratorManager,
    MultiCalibratorManager,
    StatusContainer,
    CalibrationStatus,
    CalibrationData,
    QualityCheck,
    DateTimeZone,
    DateTime,
};
constexpr int amiRecordCount = static_cast<int>(AmiRecord::DateTime) + 1;

// The record-type name whose hash is the tag (for the lock-mass parameters the class
// name under which their fixed tag is registered).
const char* recordName(AmiRecord record);
const binaryio::MagicNumber& recordTag(AmiRecord record);

// Checks the record's tag and returns the version that follows it.
binaryio::VersionNumber readRecordHead(binaryio::IBinaryBase& in, AmiRecord record);
// UnsupportedVersionError unless the version is one of the accepted.
void acceptVersions(const binaryio::VersionNumber& version, std::initializer_list<binaryio::VersionNumber> accepted);

// Where the reader knows no payload of a listed version.
[[noreturn]] void untestedCodePath();

// Replaces values with an array of numbers; the count is checked against the bytes left.
template <class T>
void readValueArray(binaryio::IBinaryBase& in, std::vector<T>& values);

// Fewest bytes of a nested record (tag and version): bounds a record count before reading.
constexpr std::uint64_t minimumRecordBytes = 8;

// count records, each read by readOne; memory follows the records actually read.
template <class T, class ReadOne>
std::vector<T> readRecordArray(binaryio::IBinaryBase& in, ReadOne readOne);

// Transformators embedded in records.
void ReadByteArray(binaryio::IBinaryBase& in, std::vector<unsigned char>& bytes);
// A failing deserialization leaves out as it was, silently.
void DeserializeCalibratorFromBlob(const TransformatorServices& services, const std::vector<unsigned char>& blob,
                                   mivo::calibration::ICalibrationTransformatorPtr& out);
void ExtractCalibratorFromBlobArray(AmiObjectStream& in, mivo::calibration::ICalibrationTransformatorPtr& out);
// True when out holds a transformator afterwards.
bool DeserializeReferenceCalibrator(AmiObjectStream& in, mivo::calibration::ICalibrationTransformatorPtr& out);
// Transformator texts in these places are not read: both read their word, then refuse.
[[noreturn]] void ExtractFromStream(binaryio::IBinaryBase& in, mivo::calibration::ICalibrationTransformatorPtr& out);
[[noreturn]] void extractFromTextStream(std::istream& in, mivo::calibration::ICalibrationTransformatorPtr& out);

template <class T>
void readValueArray(binaryio::IBinaryBase& in, std::vector<T>& values) {
    const std::uint64_t count = binaryio::readArrayHead(in, sizeof(T));
    std::vector<T> read(static_cast<std::size_t>(count));
    binaryio::readValues(in, read.data(), count);
    values.swap(read);
}

template <class T, class ReadOne>
std::vector<T> readRecordArray(binaryio::IBinaryBase& in, ReadOne readOne) {
    const std::uint64_t count = binaryio::readArrayHead(in, minimumRecordBytes);
    std::vector<T> records;
    records.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 16)));
    for (std::uint64_t i = 0; i < count; ++i) {
        records.emplace_back();
        readOne(records.back());
    }
    return records;
}

}} // namespace mivo::io
