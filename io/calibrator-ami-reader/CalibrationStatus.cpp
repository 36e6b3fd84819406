// Readers of the status records, the calibration data and quality check inside them,
// and the date-time pair that is read and dropped.
#include "io/calibrator-ami-reader/CalibrationStatus.h"

#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

namespace mivo { namespace io {

namespace {

using binaryio::VersionNumber;
using logging::Level;
using logging::LogRecord;

// Reads calibration status records from the object stream in their stored order, each reader
// taking the record head first and using its version to decide which fields follow. A container
// reads an array of status records, and each of those reads its calibrators, its calibration data
// and its quality check through the operators defined here. All of them advance the same stream,
// so a field read too much or too little shifts everything read after it. Values are stored and
// partly logged at debug level, but not interpreted.
const logging::Logger& statusLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.amiReader.calibrationStatus");
    return logger;
}

// A time with its zone, checked for version 1.0 of both records and dropped.
void skipDateTimePair(binaryio::IBinaryBase& in) {
    // Both nested records are held to this one version, the zone record first and the date-time
    // record inside it second.
    const VersionNumber only(1, 0);
    in >> binaryio::expect(recordTag(AmiRecord::DateTimeZone)) >> binaryio::expect(only);
    in >> binaryio::expect(recordTag(AmiRecord::DateTime)) >> binaryio::expect(only);
    // The variable types select what the stream extracts, so their widths and order have to match
    // the stored fields even though the values are discarded.
    std::uint16_t year = 0, milliseconds = 0, bias = 0;
    unsigned char month = 0, day = 0, hour = 0, minute = 0;
    bool daylight = false;
    in >> year >> month >> day >> hour >> minute >> milliseconds >> daylight >> bias;
}

} // namespace

// The version comparisons below follow the stored layout: 0.3 adds the first word and description,
// 1.2 a second date-time pair, 1.3 the two identifiers. A 1.1 record, for instance, has the
// description and one date-time pair but no identifiers.
void CCalibrationStatus::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::CalibrationStatus);
    LogRecord(statusLogger(), Level::DEBUG) << "version = " << v.toString();
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(0, 2), VersionNumber(0, 3), VersionNumber(1, 0),
                       VersionNumber(1, 1), VersionNumber(1, 2), VersionNumber(1, 3)});
    // Among the accepted versions only 0.1 and 0.2 fall below 0.3; their records go straight to
    // the spectrum description.
    if (!(v < VersionNumber(0, 3))) {
        in >> firstWord >> description;
        LogRecord(statusLogger(), Level::DEBUG) << " description = " << description;
    }
    in >> spectrumDescription;
    readValueArray(in, words);
    LogRecord(statusLogger(), Level::DEBUG) << " spectrum description = " << spectrumDescription;
    // Holds for every accepted version up to and including 1.0; versions 1.1 to 1.3 pass by.
    if (!(VersionNumber(1, 0) < v))
        untestedCodePath();

    ExtractCalibratorFromBlobArray(in, firstCalibrator);
    ExtractCalibratorFromBlobArray(in, secondCalibrator);
    in >> thirdWord >> furtherText;
    // Each array element is read by the CalibrationData operator below, which takes its own record
    // head, so an element's version is independent of the status record's version.
    calibrationData = readRecordArray<CalibrationData>(in, [&in](CalibrationData& data) { in >> data; });
    skipDateTimePair(in);
    // Versions 1.2 and 1.3 store two pairs in a row; leaving the second unread would make its
    // bytes be taken for polarity and msmsType.
    if (!(v < VersionNumber(1, 2)))
        skipDateTimePair(in);
    in >> polarity >> msmsType;
    LogRecord(statusLogger(), Level::DEBUG) << " polarity = " << polarity << ", msmstype = " << msmsType;
    in >> qualityCheck;
    DeserializeReferenceCalibrator(in, firstReferenceCalibrator);
    DeserializeReferenceCalibrator(in, secondReferenceCalibrator);
    if (!(v < VersionNumber(1, 3))) {
        in >> spectrumId >> chromatogramId;
        LogRecord(statusLogger(), Level::DEBUG)
            << " spectrum id = " << spectrumId << ", chromatogram id = " << chromatogramId;
    }
}

// The stored order differs from the declared one: e comes before d. Reordering these reads to
// match the class would put values into the wrong arrays.
AmiObjectStream& operator>>(AmiObjectStream& in, CCalibrationStatus::CalibrationData& data) {
    const VersionNumber v = readRecordHead(in, AmiRecord::CalibrationData);
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(0, 2), VersionNumber(0, 3), VersionNumber(1, 0)});
    readValueArray(in, data.a);
    readValueArray(in, data.b);
    readValueArray(in, data.c);
    readValueArray(in, data.e);
    // Versions 0.1 and 0.2 store d in double precision, later ones in single. The old form is read
    // at its full width to keep the stream in step and then narrowed to float.
    if (v < VersionNumber(0, 3)) {
        std::vector<double> wide;
        readValueArray(in, wide);
        data.d.assign(wide.begin(), wide.end());
    } else {
        readValueArray(in, data.d);
    }
    readValueArray(in, data.f);
    in >> data.g;
    // Only version 1.0 carries h and i. Setting them first gives older records a defined 0 even
    // when the caller passes an object that was filled before.
    data.h = 0.0;
    data.i = 0.0;
    if (!(v < VersionNumber(1, 0)))
        in >> data.h >> data.i;
    return in;
}

// The scalar r sits between the arrays q and s in the stream, so the reads cannot be grouped by
// type.
AmiObjectStream& operator>>(AmiObjectStream& in, CalibrationQualityCheck& check) {
    const VersionNumber v = readRecordHead(in, AmiRecord::QualityCheck);
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(0, 2)});
    if (v == VersionNumber(0, 1))
        ExtractFromStream(in, check.calibrator);
    ExtractCalibratorFromBlobArray(in, check.calibrator);
    readValueArray(in, check.p);
    readValueArray(in, check.q);
    in >> check.r;
    readValueArray(in, check.s);
    readValueArray(in, check.t);
    readValueArray(in, check.u);
    readValueArray(in, check.v);
    return in;
}

void CCalibrationContainer::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::StatusContainer);
    acceptVersions(v, {VersionNumber(0, 1)});
    // Read into a local vector and swapped in afterwards: an exception from any record leaves
    // records_ as it was.
    std::vector<CCalibrationStatus> read =
        readRecordArray<CCalibrationStatus>(in, [&in](CCalibrationStatus& status) { status.ExtractFromBlob(in); });
    records_.swap(read);
}

AmiObjectStream& operator>>(AmiObjectStream& in, CCalibrationContainer& container) {
    container.ExtractFromBlob(in);
    return in;
}

}} // namespace mivo::io
