// The shared frame of the C interface: per-thread last error, the failure
// recorder, argument checks and path conversions. On this platform paths are
// UTF-8 bytes throughout; no text goes through wide strings.
#include "io/vanteq-c/CInterfaceFrame.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/format.hpp>
#include <utf8cpp/utf8.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace mivo { namespace io { namespace vanteq_c {

namespace {

// Allocated at a thread's first failure, released when the thread ends.
thread_local std::unique_ptr<std::string> lastError;

const char* const NO_ERROR_TEXT = "<no error>";

void checkUtf8(const char* begin, const char* end) {
    const char* invalid = utf8::find_invalid(begin, end);
    if (invalid != end)
        // A plain error: it reports the caller's argument, not a fault inside the library.
        throw std::runtime_error(boost::str(boost::format("Invalid UTF-8 code unit at index %1%: %2$#x") %
                                            static_cast<std::size_t>(invalid - begin) %
                                            static_cast<unsigned>(static_cast<unsigned char>(*invalid))));
}

} // namespace

std::string getLastError() { return lastError ? *lastError : std::string(NO_ERROR_TEXT); }

void setLastError(const std::string& message) {
    if (!lastError)
        lastError.reset(new std::string);
    *lastError = message;
}

const logging::Logger& cDllLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.vanteq.c_dll");
    return logger;
}

void recordCurrentException(const std::exception& e) noexcept {
    try {
        // The diagnostic text resolves the attached stack trace, so it is built only
        // when the record is wanted.
        if (cDllLogger().isEnabled(logging::Level::DEBUG)) {
            const std::string diagnostic = boost::diagnostic_information(e);
            if (!diagnostic.empty())
                logging::LogRecord(cDllLogger(), logging::Level::DEBUG)
                    << "Caught std::exception with boost::diagnostic_information = \n" << diagnostic;
        }
    } catch (...) {
        // The record is a courtesy; the last error below is what the caller relies on.
    }
    try {
        setLastError(e.what());
    } catch (...) {
    }
}

void recordUnknownException() noexcept {
    try {
        logging::LogRecord(cDllLogger(), logging::Level::DEBUG)
            << "Caught an exception not derived from std::exception";
    } catch (...) {
    }
    try {
        setLastError("Unknown error: an exception not derived from std::exception was caught");
    } catch (...) {
    }
}

void requireNonNull(const void* pointer, const char* exportName, const char* argumentName) {
    if (!pointer)
        MIVO_THROW(std::invalid_argument(std::string(exportName) + ": " + argumentName + " is a null pointer"));
}

void validateUtf8Argument(const char* text) {
    if (text)
        checkUtf8(text, text + std::strlen(text));
}

boost::filesystem::path pathFromUtf8(const char* text) {
    validateUtf8Argument(text);
    return boost::filesystem::path(std::string(text ? text : ""));
}

std::string pathToUtf8(const boost::filesystem::path& path) {
    const std::string& bytes = path.native();
    checkUtf8(bytes.data(), bytes.data() + bytes.size());
    return bytes;
}

uint32_t copyCacheFileName(const std::string& name, char* buffer, uint32_t bufferLength) {
    const uint64_t needed = static_cast<uint64_t>(name.size()) + 1;
    if (needed > std::numeric_limits<uint32_t>::max())
        MIVO_THROW(std::length_error("The cache file name is too long for a 32-bit buffer length."));
    if (bufferLength < needed)
        return static_cast<uint32_t>(needed);
    requireNonNull(buffer, "copyCacheFileName", "buffer");
    std::memcpy(buffer, name.c_str(), static_cast<std::size_t>(needed));
    return bufferLength;
}

}}} // namespace mivo::io::vanteq_c
