// Readers of the lock-mass records and of the method records that come with them.
#include "io/calibrator-ami-reader/LockMassCalibrationMgr.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <sstream>
#include <stdexcept>

namespace mivo { namespace io {

namespace {

using binaryio::VersionNumber;
using logging::Level;
using logging::LogRecord;

// The function-local static is built on the first call, so no logger is created during static
// initialisation, and C++11 makes that first call thread-safe.
const logging::Logger& managerLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.amiReader.lockMassCalibrationMgr");
    return logger;
}

// Fewest bytes of a reference mass entry (an empty text, the mass, the word).
constexpr std::uint64_t minimumMassEntryBytes = 8 + 8 + 4;

// Calibrator managers accept every version up to 1.1.
void acceptManagerVersion(const VersionNumber& v) {
    // Written as "1.1 is less than v", so 0.x, 1.0 and 1.1 pass and 1.2 or 2.0 throws. No lower
    // bound is checked.
    if (VersionNumber(1, 1) < v)
        MIVO_THROW(UnsupportedVersionError(v));
}

} // namespace

void CReferenceMassList::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::ReferenceMassList);
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(1, 0)});
    std::int32_t count = 0;
    in >> firstText >> secondText >> count;
    if (count < 0)
        MIVO_THROW(std::length_error("CReferenceMassList: negative number of reference masses " +
                                     std::to_string(count)));
    // The count comes from the file, so it is held against the bytes left before resize allocates
    // for it: 1000 entries need at least 20000 bytes. The text added by version 1.0 is left out of
    // the 20, which keeps the minimum right for both versions.
    binaryio::checkBytesLeft(in, static_cast<std::uint64_t>(count), minimumMassEntryBytes);
    entries.resize(static_cast<std::size_t>(count));
    for (Entry& entry : entries) {
        in >> entry.name >> entry.mass >> entry.word;
        if (!(v < VersionNumber(1, 0)))
            in >> entry.text;
    }
}

void CKXMethodMSLockMassRecalibrationParams::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::LockMassParameters);
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(0, 2), VersionNumber(0, 3), VersionNumber(1, 0)});
    in >> firstValue;
    secondMassList.ExtractFromBlob(in);
    secondMassList.set = true;
    // The record stores one mass list. Both members receive it, and the copy is made after the
    // flag is set so that both count as set.
    firstMassList = secondMassList;
    // The tail depends on the version: 0.1 and 0.2 end without a second value, 0.2 has just this
    // flag, 0.3 has the flag and then the value with its word, and 1.0 has the value and word
    // without the flag. Dropped fields must still be read, or the next record would start at the
    // wrong byte.
    if (v == VersionNumber(0, 2) || v == VersionNumber(0, 3)) {
        bool dropped = false;
        in >> dropped;
    }
    if (!(v < VersionNumber(0, 3))) {
        std::uint32_t dropped = 0;
        in >> secondValue >> dropped;
    }
}

void CSingleCalibratorManager::ExtractFromBlobClean(AmiObjectStream& in) {
    acceptManagerVersion(readRecordHead(in, AmiRecord::SingleCalibratorManager));
    std::vector<unsigned char> dropped;
    ReadByteArray(in, dropped);
}

void CMultiCalibratorManager::ExtractFromBlobClean(AmiObjectStream& in) {
    acceptManagerVersion(readRecordHead(in, AmiRecord::MultiCalibratorManager));
    std::uint32_t count = 0;
    in >> count;
    // Each element is a byte array of its own, so the count is checked against the smallest size
    // of one before the loop starts.
    binaryio::checkBytesLeft(in, count, minimumRecordBytes);
    std::vector<unsigned char> dropped;
    for (std::uint32_t i = 0; i < count; ++i)
        ReadByteArray(in, dropped);
}

void CLockMassCalibrationMgr::CCalibrationData::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::LockMassCalibration);
    acceptVersions(v, {VersionNumber(1, 0), VersionNumber(1, 1), VersionNumber(1, 2), VersionNumber(1, 3)});
    std::uint32_t present = 0;
    in >> present;
    // A zero word means that the spectrum has no calibration. The record still takes its place in
    // the list, because the position is the spectrum number.
    if (present != 0) {
        calibration.reset();
        // Three encodings are told apart by version: 1.0 holds a text, 1.1 a plain byte array, and
        // 1.2 and 1.3 the form read by the shared blob helper.
        if (v == VersionNumber(1, 0)) {
            std::string text;
            in >> text;
            std::istringstream textStream(text);
            extractFromTextStream(textStream, calibration);
        } else if (v == VersionNumber(1, 1)) {
            // Version 1.1 lets a calibration that does not deserialize end the read.
            std::vector<unsigned char> blob;
            ReadByteArray(in, blob);
            calibration = in.services().fromBlob(blob);
        } else {
            ExtractCalibratorFromBlobArray(in, calibration);
        }
    }
    if (v < VersionNumber(1, 3)) {
        std::uint32_t hasStatus = 0;
        in >> hasStatus;
        // Before version 1.3 a status may follow each calibration. It is read into a temporary
        // only to move the stream past it.
        if (hasStatus != 0)
            CCalibrationStatus().ExtractFromBlob(in);
    }
}

void CLockMassCalibrationMgr::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::LockMassManager);
    LogRecord(managerLogger(), Level::DEBUG) << " version = " << v.toString();
    acceptVersions(v, {VersionNumber(1, 0), VersionNumber(1, 1)});
    bool hasParameters = false;
    in >> hasParameters;
    if (hasParameters) {
        // Filled through a local pointer, so a record that fails halfway leaves the earlier
        // parameters in place.
        boost::shared_ptr<CKXMethodMSLockMassRecalibrationParams> read(new CKXMethodMSLockMassRecalibrationParams());
        read->ExtractFromBlob(in);
        parameters_ = read;
    }
    std::vector<CCalibrationData> read =
        readRecordArray<CCalibrationData>(in, [&in](CCalibrationData& data) { data.ExtractFromBlob(in); });
    // Swapped in only after every record was read; an exception from any of them leaves the
    // earlier calibrations untouched.
    calibrations_.swap(read);
    LogRecord(managerLogger(), Level::DEBUG) << " read " << static_cast<std::uint64_t>(calibrations_.size())
                                             << " lock-mass calibrators.";
    if (!(v < VersionNumber(1, 1)))
        statusData_.ExtractFromBlob(in);
}

const mivo::calibration::ICalibrationTransformatorPtr& CLockMassCalibrationMgr::GetCalibrationPtr(std::uint64_t spectrum) const {
    // Compared in 64 bits before the index is narrowed to size_t. With 3 records, 0 to 2 are
    // accepted and 3 throws; with none, every number throws. The returned reference points into
    // the vector, so it must not be kept across another ExtractFromBlob.
    if (spectrum >= calibrations_.size())
        MIVO_THROW(std::out_of_range("Spectrum number out of range."));
    return calibrations_[static_cast<std::size_t>(spectrum)].calibration;
}

}} // namespace mivo::io
