// Message texts of the re-calibration file reader's errors.
#include "io/calibrator-ami-reader/AmiExceptions.h"

namespace mivo { namespace io {

CACException::CACException(const std::string& text, const std::string& file, int line)
    : std::runtime_error("CACException " + text + " " + file + " " + std::to_string(line)) {}

UnsupportedVersionError::UnsupportedVersionError(const binaryio::VersionNumber& version)
    : CACException("Unsupported VersionNumber " + version.toString()) {}

}} // namespace mivo::io
