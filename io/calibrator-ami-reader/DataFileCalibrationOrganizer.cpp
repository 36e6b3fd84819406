// Reading the organizer record and the per-spectrum decision between lock-mass
// calibration, adaptation to a reference calibrator and leaving the spectrum's own.
#include "io/calibrator-ami-reader/DataFileCalibrationOrganizer.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "io/calibrator-ami-reader/CalibratorAdaptation.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <stdexcept>

namespace mivo { namespace io {

namespace {

using binaryio::VersionNumber;
using logging::Level;
using logging::LogRecord;

// Parses the organizer record and then answers, per spectrum, which transformator applies.
// Extraction fills the reference calibrators, the lock-mass data and the lock-mass flag, and marks
// the organizer opened as its last step; the queries raise until then. A query prefers a lock-mass
// calibration, otherwise looks up a reference by polarity and MS/MS type and adapts the caller's
// transformator to it. Compensations prepared for references are kept between queries and dropped
// on reset.
const logging::Logger& organizerLogger() {
    static const logging::Logger logger =
        logging::Logger::getLogger("mivo.io.amiReader.dataFileCalibrationOrganizer");
    return logger;
}

// Strategy number of the undefined model, which is never adapted.
constexpr int undefinedStrategy = 5;

} // namespace

CDataFileCalibrationOrganizer::CDataFileCalibrationOrganizer(TransformatorServicesPtr services)
    : services_(std::move(services)) {
    Reset();
}

// The kept compensations belong to the references of the previous file, so they go together with
// the opened state.
void CDataFileCalibrationOrganizer::Reset() {
    opened_ = false;
    compensations_.clear();
}

void CDataFileCalibrationOrganizer::ExtractFromBlob(AmiObjectStream& in) {
    // Closing first and setting opened_ only at the very end means that an exception anywhere
    // between leaves the organizer refusing queries.
    Reset();
    const VersionNumber v = readRecordHead(in, AmiRecord::Organizer);
    acceptVersions(v, {VersionNumber(1, 0), VersionNumber(1, 1), VersionNumber(1, 2)});
    bool hasReferenceCalibrators = false;
    in >> hasReferenceCalibrators;
    LogRecord(organizerLogger(), Level::DEBUG)
        << "version = " << v.toString() << ", flag = " << (hasReferenceCalibrators ? 1 : 0);
    // The list is optional in the record; its object is created at first need and reused by later
    // extractions.
    if (hasReferenceCalibrators) {
        if (!referenceCalibrators_)
            referenceCalibrators_.reset(new CReferenceCalibrators());
        referenceCalibrators_->ExtractFromBlob(in);
    }
    lockMass_.ExtractFromBlob(in);
    // Versions 1.0 and 1.1 may store a calibrator manager here. It is read through a temporary
    // object and discarded, purely to bring the stream to what follows.
    if (v == VersionNumber(1, 0) || v == VersionNumber(1, 1)) {
        bool hasCalibratorManager = false;
        in >> hasCalibratorManager;
        if (hasCalibratorManager) {
            std::uint32_t kind = 0;
            in >> kind;
            // The kind selects the layout to get past: 0 for a single manager, 1 for a multi
            // manager. Other values consume nothing more.
            if (kind == 0)
                CSingleCalibratorManager().ExtractFromBlobClean(in);
            else if (kind == 1)
                CMultiCalibratorManager().ExtractFromBlobClean(in);
        }
    }
    // Version 1.1 stores both the manager section and this flag, 1.2 only the flag, and 1.0 only
    // the manager section.
    if (v == VersionNumber(1, 1) || v == VersionNumber(1, 2))
        in >> useLockMass_;
    opened_ = true;
}

void CDataFileCalibrationOrganizer::requireOpened() const {
    if (!opened_)
        MIVO_THROW(std::runtime_error("No Calibrator.ami opened."));
}

bool CDataFileCalibrationOrganizer::GetCalibrator(std::uint64_t spectrum, EPolarity polarity,
                                                  CMSMSInfo::EMSMSType msmstype,
                                                  mivo::calibration::ICalibrationTransformatorPtr& trafo) const {
    requireOpened();
    // Lock mass takes precedence and replaces trafo outright, so it works even when the caller
    // passes a null one. With the flag off, or without an entry for this spectrum, control falls
    // through to the reference calibrators.
    if (lockMass_.HasCalibrations()) {
        const mivo::calibration::ICalibrationTransformatorPtr& lockMass = lockMass_.GetCalibrationPtr(spectrum);
        if (useLockMass_ && lockMass) {
            trafo = lockMass;
            return true;
        }
    }
    // The steps below need the spectrum's own model as a base, so a null or undefined one ends the
    // search here.
    if (!trafo || trafo->GetCalibrationStrategy() == undefinedStrategy)
        return false;
    // Points at the list's own shared pointer, which avoids a reference-count change per lookup.
    const mivo::calibration::ICalibrationTransformatorPtr* found = nullptr;
    if (!RetrieveReferenceCalibrator(polarity, msmstype, found))
        return false;
    const mivo::calibration::ICalibrationTransformatorPtr& reference = *found;
    if (!reference)
        return true;
    const int referenceStrategy = reference->GetCalibrationStrategy();
    // The conversion is tried only when the strategies differ, because it also returns false for
    // equal ones. A TOF base with a TOF2 reference, for example, is rebuilt here first and then
    // adapted below.
    if (trafo->GetCalibrationStrategy() != referenceStrategy &&
        !ConvertCalibratorToReferenceModel(*services_, referenceStrategy, trafo))
        return true;
    // Passing the kept compensations lets spectra with the same reference reuse one prepared
    // function.
    AdaptCalibratorToReference(*services_, trafo, reference, &compensations_);
    return true;
}

bool CDataFileCalibrationOrganizer::RetrieveReferenceCalibrator(
    EPolarity polarity, CMSMSInfo::EMSMSType msmstype, const mivo::calibration::ICalibrationTransformatorPtr*& found) const {
    requireOpened();
    // Cleared before the lookup, so without a reference list the caller gets null along with false
    // and not a stale pointer.
    found = nullptr;
    return referenceCalibrators_ && referenceCalibrators_->Find(polarity, msmstype, found);
}

}} // namespace mivo::io
