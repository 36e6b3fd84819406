// Record tags, version checks and the embedded-transformator reads of the object
// stream. Tags are made once, on first use, and registered for the stream's messages.
#include "io/calibrator-ami-reader/AmiObjectStream.h"

#include "binaryio/BinaryFailure.h"
#include "binaryio/ContainerRecords.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <string>

namespace mivo { namespace io {

namespace {

using binaryio::MagicNumber;
using binaryio::VersionNumber;
using logging::Level;
using logging::LogRecord;

// Indexed by the value of AmiRecord, so the order must match the enum: LockMassParameters is 5 and
// takes the sixth name. A name missing at the end would compile and leave a null pointer. Except
// for the lock-mass parameters the spelling decides the tag, so a changed name no longer matches
// existing files.
const char* const recordNames[amiRecordCount] = {
    "CDataFileCalibrationOrganizer",
    "CReferenceCalibrators",
    "ReferenceCalibrator",
    "CLockMassCalibrationMgr",
    "CLockMassCalibrationMgr::CCalibrationData",
    "CKXMethodMSLockMassRecalibrationParams",
    "CReferenceMassList",
    "CSingleCalibratorManager",
    "CMultiCalibratorManager",
    "CCalibrationStati",
    "CCalibrationStatus",
    "CalibrationData",
    "CalibrationQualityCheck",
    "CDateTimeTZI",
    "CDateTime",
};

// The lock-mass parameters carry a fixed tag, not the hash of their class name.
constexpr std::uint32_t lockMassParametersTag = 0xBFA25436u;

std::array<MagicNumber, amiRecordCount> makeTags() {
    std::array<MagicNumber, amiRecordCount> tags;
    for (int i = 0; i < amiRecordCount; ++i)
        tags[i] = static_cast<AmiRecord>(i) == AmiRecord::LockMassParameters
                      ? MagicNumber(lockMassParametersTag, recordNames[i])
                      : MagicNumber(recordNames[i]);
    return tags;
}

const logging::Logger& referenceLogger() {
    static const logging::Logger logger =
        logging::Logger::getLogger("mivo.io.amiReader.deserializeReferenceCalibrator");
    return logger;
}

} // namespace

const char* recordName(AmiRecord record) { return recordNames[static_cast<int>(record)]; }

// The table is a function-local static, so the returned reference stays valid after the call and
// later calls reuse the same tags.
const MagicNumber& recordTag(AmiRecord record) {
    static const std::array<MagicNumber, amiRecordCount> tags = makeTags();
    return tags[static_cast<int>(record)];
}

// Leaves the stream at the first byte after the version, where the caller goes on with the payload
// that this version calls for.
VersionNumber readRecordHead(binaryio::IBinaryBase& in, AmiRecord record) {
    in >> binaryio::expect(recordTag(record));
    VersionNumber version;
    in >> version;
    return version;
}

// Only exact matches count, not ranges: with 0.1 and 0.2 accepted, both 0.3 and 1.0 throw. An
// empty list refuses every version.
void acceptVersions(const VersionNumber& version, std::initializer_list<VersionNumber> accepted) {
    for (const VersionNumber& v : accepted)
        if (v == version)
            return;
    MIVO_THROW(UnsupportedVersionError(version));
}

void untestedCodePath() { MIVO_THROW(std::runtime_error("Untested code path.")); }

void ReadByteArray(binaryio::IBinaryBase& in, std::vector<unsigned char>& bytes) { readValueArray(in, bytes); }

void DeserializeCalibratorFromBlob(const TransformatorServices& services, const std::vector<unsigned char>& blob,
                                   mivo::calibration::ICalibrationTransformatorPtr& out) {
    try {
        // The assignment takes place only once fromBlob has returned, so a throw leaves the
        // earlier value of out in place.
        out = services.fromBlob(blob);
    } catch (const std::exception&) {
        // A calibration that cannot be read is simply absent; the records around it stay readable.
    }
}

// The whole byte array is taken off the stream before it is interpreted, so an unreadable
// calibration still leaves the stream behind its bytes. A failure to read the array itself lies
// outside the try block above and reaches the caller.
void ExtractCalibratorFromBlobArray(AmiObjectStream& in, mivo::calibration::ICalibrationTransformatorPtr& out) {
    std::vector<unsigned char> blob;
    ReadByteArray(in, blob);
    DeserializeCalibratorFromBlob(in.services(), blob, out);
}

bool DeserializeReferenceCalibrator(AmiObjectStream& in, mivo::calibration::ICalibrationTransformatorPtr& out) {
    const VersionNumber version = readRecordHead(in, AmiRecord::ReferenceCalibrator);
    LogRecord(referenceLogger(), Level::DEBUG) << "version = " << version.toString();
    // For a version above 1.0 the payload is left unread: the stream stays right behind the
    // version and out is not touched.
    if (VersionNumber(1, 0) < version)
        return false;
    if (version == VersionNumber(1, 0)) {
        ExtractCalibratorFromBlobArray(in, out);
        return static_cast<bool>(out);
    }
    // Reached only below 1.0, so this refuses the gap between 0.2 and 1.0, such as 0.3. It stands
    // before the try block, so the error goes to the caller and is not logged away.
    if (VersionNumber(0, 2) < version)
        MIVO_THROW(std::runtime_error("Shouldn't happen."));
    // Clears any transformator from before, so that a failed read below returns false and not an
    // old object.
    out.reset();
    try {
        // Version 0.1 throws within the try block, so it ends in the runtime_error handler and
        // returns false. A version below 0.1 matches neither branch, reads nothing and also
        // returns false.
        if (version == VersionNumber(0, 1)) {
            untestedCodePath();
        } else if (version == VersionNumber(0, 2)) {
            std::string text;
            in >> text;
            LogRecord(referenceLogger(), Level::TRACE) << "trying to deserialize: " << text;
            // The text has already been consumed, so if fromText fails with a runtime_error the
            // stream is past this record and reading can go on. Exceptions outside runtime_error
            // are not absorbed, unlike in the blob path, which catches every std::exception.
            out = in.services().fromText(text);
        }
    } catch (const binaryio::BinaryFailure&) {
        // A text that cannot be read leaves the stream at no known position: the read ends here.
        throw;
    } catch (const std::runtime_error& e) {
        LogRecord(referenceLogger(), Level::DEBUG)
            << "Failed to deserialize reference transformator." << " calibration-core exception: " << e.what()
            << " - assuming this is because we were trying to deserialize an undefined (5) transformator which is "
               "not needed anyway.";
    }
    return static_cast<bool>(out);
}

// The transformator parameter is unnamed because it is never set: the call ends in an exception
// even when the text was read well.
void ExtractFromStream(binaryio::IBinaryBase& in, mivo::calibration::ICalibrationTransformatorPtr&) {
    std::string text;
    in >> text;
    untestedCodePath();
}

// Takes one whitespace-delimited word from a text stream, where ExtractFromStream takes a string
// from the binary one.
void extractFromTextStream(std::istream& in, mivo::calibration::ICalibrationTransformatorPtr&) {
    std::string word;
    in >> word;
    untestedCodePath();
}

}} // namespace mivo::io
