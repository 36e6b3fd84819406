// The re-calibration file reader, so far only the checks of the file's presence that
// come before its contents are read; the organizer of the file's records is still to
// be built.
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>

namespace mivo { namespace io {

CalibratorAmiReader::CalibratorAmiReader() = default;
CalibratorAmiReader::~CalibratorAmiReader() = default;

bool CalibratorAmiReader::open(const boost::filesystem::path& path) {
    opened_ = false;
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream file(path.string(), std::ios::binary);
    if (!file)
        return false;
    MIVO_THROW(std::runtime_error("Calibration source \"Calibrator.ami\" is not supported yet: " + path.string() +
                                  " cannot be read; open the analysis with the raw calibration to use the "
                                  "calibration of the raw files."));
}

bool CalibratorAmiReader::getCalibrator(uint64_t, EPolarity,
                                        boost::shared_ptr<mivo::calibration::ICalibrationTransformator>&) const {
    if (!opened_)
        MIVO_THROW(std::runtime_error("No Calibrator.ami opened."));
    return false;
}

}} // namespace mivo::io
