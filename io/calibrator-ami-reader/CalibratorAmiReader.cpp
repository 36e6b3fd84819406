// The re-calibration file reader: the file's envelope, its blob read as one object
// stream into the calibration organizer, and the per-spectrum question to the organizer.
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/calibrator-ami-reader/CalibratorDataFile.h"
#include "io/calibrator-ami-reader/DataFileCalibrationOrganizer.h"

#include <stdexcept>
#include <vector>

namespace mivo { namespace io {

// Opens a re-calibration file, checks its version, loads its blob into memory and lets the
// organizer parse it; later per-spectrum questions are passed on to that organizer. A successful
// open has to come before getCalibrator.
CalibratorAmiReader::CalibratorAmiReader() : CalibratorAmiReader(calibrationCoreServices()) {}

// services_ is declared before organizer_ and thus initialized first; the organizer must be given
// the member, as the parameter has been moved from.
CalibratorAmiReader::CalibratorAmiReader(TransformatorServicesPtr services)
    : services_(std::move(services)), organizer_(new CDataFileCalibrationOrganizer(services_)) {}

// Defined here because the header only forward-declares the organizer, and unique_ptr needs the
// complete type to delete it.
CalibratorAmiReader::~CalibratorAmiReader() = default;

bool CalibratorAmiReader::open(const boost::filesystem::path& path) {
    // Reset comes first so that a failed open does not leave an earlier file answering.
    organizer_->Reset();
    CCalibratorDataFile file;
    if (!file.Open(path))
        return false;
    if (file.GetVersion() == 1)
        MIVO_THROW(std::runtime_error("Untested code path."));
    if (file.GetVersion() != 2)
        return false;
    // The buffer is declared before the stream and therefore outlives it.
    std::vector<unsigned char> blob;
    file.ReadBlob(blob);
    AmiObjectStream in(blob.data(), blob.size(), *services_);
    organizer_->ExtractFromBlob(in);
    return true;
}

bool CalibratorAmiReader::getCalibrator(uint64_t spectrum, EPolarity polarity,
                                        boost::shared_ptr<mivo::calibration::ICalibrationTransformator>& trafo) const {
    // The cast carries the number over, so both polarity enumerations must keep equal values.
    return organizer_->GetCalibrator(spectrum, static_cast<io::EPolarity>(polarity), CMSMSInfo::EMSMSType(0), trafo);
}

}} // namespace mivo::io
