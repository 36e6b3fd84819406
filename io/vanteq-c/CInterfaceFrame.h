// What every export of the C interface shares: the guard that turns any error into
// a status and the calling thread's last error text, the checks of pointer and
// UTF-8 arguments, and the conversions between UTF-8 text and paths.
#pragma once

#include "logger/Logger.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <exception>
#include <string>

namespace mivo { namespace io { namespace vanteq_c {

// The calling thread's last error; "<no error>" until its first failure.
std::string getLastError();
void setLastError(const std::string& message);

// Logs the diagnostic text of e at DEBUG and stores e.what() as the last error.
void recordCurrentException(const std::exception& e) noexcept;
// The same for an error that is not a std::exception.
void recordUnknownException() noexcept;

// Runs body and returns its result; any error is recorded and failureResult returned.
template <class R, class Body>
R runGuarded(R failureResult, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        recordCurrentException(e);
    } catch (...) {
        recordUnknownException();
    }
    return failureResult;
}

// Raises std::invalid_argument "<export>: <argument> is a null pointer" for a null pointer.
void requireNonNull(const void* pointer, const char* exportName, const char* argumentName);

// Accepts a null text. Otherwise raises std::runtime_error "Invalid UTF-8 code unit
// at index <i>: 0x<byte>" at the start of the first invalid sequence.
void validateUtf8Argument(const char* text);

// A path from the bytes of validated UTF-8 text (checked here as well).
boost::filesystem::path pathFromUtf8(const char* text);
// The bytes of a path handed back to a caller, checked to be UTF-8.
std::string pathToUtf8(const boost::filesystem::path& path);

// Steps of the cache file-name exports once the name is known: a buffer shorter
// than the name plus NUL gets nothing and the length needed is returned; otherwise
// the name and NUL are written and the caller's length is returned.
uint32_t copyCacheFileName(const std::string& name, char* buffer, uint32_t bufferLength);

// The logger of every record of the C interface, "mivo.io.vanteq.c_dll".
const logging::Logger& cDllLogger();

}}} // namespace mivo::io::vanteq_c
