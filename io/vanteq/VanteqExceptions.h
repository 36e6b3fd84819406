// The failures particular to reading an analysis: a cache that cannot serve,
// and raw files that are missing, unopenable or malformed.
#pragma once

#include <stdexcept>
#include <string>

namespace mivo { namespace io {

// The SQLite cache cannot serve the request.
class VanteqCacheError : public std::runtime_error {
public:
    explicit VanteqCacheError(const std::string& message) : std::runtime_error(message) {}
};

// A raw file exists but cannot be opened for reading.
class VanteqCannotOpenFileError : public std::runtime_error {
public:
    explicit VanteqCannotOpenFileError(const std::string& message) : std::runtime_error(message) {}
};

// The raw data are not what the format requires.
class VanteqFileFormatError : public std::runtime_error {
public:
    explicit VanteqFileFormatError(const std::string& message) : std::runtime_error(message) {}
};

// The analysis path, or the main raw file derived from it, is missing or not a regular file.
class VanteqFileNotFoundError : public std::runtime_error {
public:
    explicit VanteqFileNotFoundError(const std::string& message) : std::runtime_error(message) {}
};

}} // namespace mivo::io
