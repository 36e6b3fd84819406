// Reading the reference calibrator list, its clean-up, and the lookup by polarity.
#include "io/calibrator-ami-reader/ReferenceCalibrators.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <stdexcept>

namespace mivo { namespace io {

namespace {

using binaryio::VersionNumber;
using logging::Level;
using logging::LogRecord;

const logging::Logger& entryLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.amiReader.referenceCalibrator");
    return logger;
}

const logging::Logger& listLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.amiReader.referenceCalibrators");
    return logger;
}

// Older lists may hold TOF2 temperature-compensated references measured at one sensor
// only, which cannot be compensated correctly.
bool isProblematic(const mivo::calibration::ICalibrationTransformatorPtr& calibrator) {
    // The calibrator is dereferenced without a test, so callers must rule out an empty pointer
    // first.
    if (calibrator->GetCalibrationStrategy() != mivo::calibration::CalibrationStrategy::TOF2_TEMPERATURE_COMPENSATED)
        return false;
    const auto compensated =
        boost::dynamic_pointer_cast<mivo::calibration::ICalibrationConstantsFunctionalTemperatureCompensation>(
            calibrator->GetFunctionalConstants());
    // The cast yields an empty pointer when the constants do not offer temperature compensation,
    // and such a calibrator passes. Exactly one temperature is refused; two or more are accepted.
    return compensated && compensated->GetTemperatures().size() == 1;
}

} // namespace

void CReferenceCalibrator::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::ReferenceCalibrator);
    LogRecord(entryLogger(), Level::DEBUG) << "version = " << v.toString();
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(0, 2), VersionNumber(0, 3)});
    std::uint32_t storedPolarity = 0, storedType = 0;
    in >> storedPolarity >> storedType;
    // The enum has a fixed 32-bit underlying type, so an unlisted value such as 7 survives the
    // cast unchanged. In Find, such an entry then matches only a request for 7 or for
    // ANY_POLARITY.
    polarity = static_cast<EPolarity>(storedPolarity);
    msmstype = static_cast<CMSMSInfo::EMSMSType>(storedType);
    LogRecord(entryLogger(), Level::DEBUG) << " polarity = " << storedPolarity << ", msmstype = " << storedType;
    // Versions 0.1 and 0.2 each put one extra field before the calibrator, a text or a byte array.
    // It goes into a local and is not kept; version 0.3 has neither.
    if (v == VersionNumber(0, 1)) {
        std::string text;
        in >> text;
        untestedCodePath();
    }
    if (v == VersionNumber(0, 2)) {
        std::vector<unsigned char> bytes;
        ReadByteArray(in, bytes);
        untestedCodePath();
    }
    DeserializeReferenceCalibrator(in, calibrator);
}

void CReferenceCalibrators::Add(const EPolarity& polarity, const CMSMSInfo::EMSMSType& msmstype,
                                const mivo::calibration::ICalibrationTransformatorPtr& calibrator) {
    CReferenceCalibrator entry;
    entry.polarity = polarity;
    entry.msmstype = msmstype;
    entry.calibrator = calibrator;
    // Appended without a check for duplicates or for an empty calibrator; the clean-up applies
    // only to lists read from a file. As Find takes the first match, a second entry of the same
    // polarity stays hidden behind the first. Growing the vector can move the entries and so
    // invalidate a pointer that Find gave out.
    entries_.push_back(entry);
}

bool CReferenceCalibrators::Find(const EPolarity& polarity, const CMSMSInfo::EMSMSType&,
                                 const mivo::calibration::ICalibrationTransformatorPtr*& found) const {
    // Cleared first, so a caller never sees a stale pointer when the result is false.
    found = nullptr;
    for (const CReferenceCalibrator& entry : entries_) {
        // The MS/MS type plays no part in the match, and list order decides between several
        // candidates: with a negative entry before a positive one, a request for ANY_POLARITY gets
        // the negative one.
        if (entry.polarity == polarity || entry.polarity == ANY_POLARITY || polarity == ANY_POLARITY) {
            found = &entry.calibrator;
            return true;
        }
    }
    return false;
}

bool CReferenceCalibrators::Append(const IReferenceCalibrators& other) {
    // A reference cast, so another implementation of the interface raises std::bad_cast instead of
    // being skipped.
    const CReferenceCalibrators& others = dynamic_cast<const CReferenceCalibrators&>(other);
    for (const CReferenceCalibrator& entry : others.entries_) {
        if (entries_.empty())
            entries_.push_back(entry);
        else
            CompareKeys(entries_.front(), entry);
    }
    return true;
}

void CReferenceCalibrators::ExtractFromBlob(AmiObjectStream& in) {
    const VersionNumber v = readRecordHead(in, AmiRecord::ReferenceCalibrators);
    acceptVersions(v, {VersionNumber(0, 1), VersionNumber(0, 2), VersionNumber(0, 3)});
    LogRecord(listLogger(), Level::DEBUG) << "version = " << v.toString();

    std::vector<CReferenceCalibrator> read =
        readRecordArray<CReferenceCalibrator>(in, [&in](CReferenceCalibrator& entry) { entry.ExtractFromBlob(in); });
    // The earlier entries are replaced only once the whole array was read, so a failing record
    // leaves them as they were.
    entries_.swap(read);
    LogRecord(listLogger(), Level::DEBUG) << "read " << static_cast<std::uint64_t>(entries_.size())
                                          << " reference calibrators.";

    // The clean-up visits the entries from the last; removing in one pass keeps it linear.
    const auto dropped = [](const CReferenceCalibrator& entry) {
        // One predicate serves both the check and the removal, so an entry about to be removed
        // cannot make the file be refused.
        return entry.polarity == ANY_POLARITY || !entry.calibrator;
    };
    // Only lists before version 0.3 are checked. The dropped test must come first in the
    // condition, since it keeps empty calibrators away from isProblematic.
    if (v < VersionNumber(0, 3))
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (!dropped(*it) && isProblematic(it->calibrator))
                MIVO_THROW(std::runtime_error("CReferenceCalibrators::ExtractFromBlob: this AMI contains problematic "
                                              "information."));
    // std::remove_if keeps the order of the remaining entries, on which the first match in Find
    // depends: positive A, any B, positive C becomes A, C, and a positive lookup still gives A.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), dropped), entries_.end());
    LogRecord(listLogger(), Level::DEBUG) << "after cleanup: " << static_cast<std::uint64_t>(entries_.size())
                                          << " reference calibrators.";

    // A 0.1 list ends after its entries, so status data from an earlier read stays as it is. From
    // 0.2 on it follows the entries in the stream and must be read after them.
    if (!(v < VersionNumber(0, 2)))
        statusData_.ExtractFromBlob(in);
}

bool CompareKeys(const CReferenceCalibrator&, const CReferenceCalibrator&) {
    MIVO_THROW(std::runtime_error("for trap analyses scan modi have to be considered."));
}

}} // namespace mivo::io
