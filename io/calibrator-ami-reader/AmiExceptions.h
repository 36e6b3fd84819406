// The two error types of the re-calibration file reader: CACException for data the
// reader refuses, and UnsupportedVersionError for a record version it does not know.
#pragma once

#include "binaryio/VersionNumber.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace io {

class CACException : public std::runtime_error {
public:
    // The message is "CACException <text> <file> <line>"; the reader never passes a file or line.
    explicit CACException(const std::string& text, const std::string& file = std::string(), int line = 0);
};

class UnsupportedVersionError : public CACException {
public:
    explicit UnsupportedVersionError(const binaryio::VersionNumber& version);
};

}} // namespace mivo::io
