// The two status destinations, each chosen once per process: a stream whose
// descriptor is open gets the text, and the debugger channel always does.
#include "logger/StatusReporter.h"

#include "sysutils/Console.h"

#include <boost/exception/diagnostic_information.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace mivo { namespace logging { namespace impl {

namespace {

// Formats status texts into fixed buffers and sends them to the stream that fits the level. The
// other reporting functions first build their text, from printf arguments or from the exception
// being handled, and end in the prefixed report, which picks the destination and writes; finished
// text takes a direct way to the destination. Destination calls are wrapped so that no exception
// leaves a noexcept function.
constexpr std::size_t bufferSize = 4096;

typedef void (*Destination)(const char*);

void toStandardError(const char* text) {
    std::fprintf(stderr, "%s", text);
    std::fflush(stderr);
    sys::writeDebugOutput(text);
}

void toStandardOutput(const char* text) {
    std::fprintf(stdout, "%s", text);
    std::fflush(stdout);
    sys::writeDebugOutput(text);
}

void toDebugOutputOnly(const char* text) {
    sys::writeDebugOutput(text);
}

// Both statics are set on the first call, whatever its level, and C++11 makes that initialisation
// thread-safe. Levels above INFO go to the error side, so an unknown 7 does too, while -1 goes to
// the output side.
Destination destinationOf(int level) {
    static const Destination errorDestination =
        sys::hasConsole(stderr) ? &toStandardError : &toDebugOutputOnly;
    static const Destination infoDestination =
        sys::hasConsole(stdout) ? &toStandardOutput : &toDebugOutputOnly;
    return level > StatusLevel::INFO ? errorDestination : infoDestination;
}

const char* levelText(int level) {
    switch (level) {
    case StatusLevel::INFO: return "INFO";
    case StatusLevel::WARN: return "WARN";
    case StatusLevel::ERROR: return "ERROR";
    default: return "???";
    }
}

const char* fileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

std::string currentExceptionText(const char* text) {
    try {
        // Rethrows the exception being handled so that its type can be matched; without one, this
        // statement would end the process, so the reporting calls belong inside a catch block.
        throw;
    } catch (const boost::exception& e) {
        return std::string(text) + ":\n" + boost::diagnostic_information(e, true) + "\n";
    } catch (const std::exception& e) {
        return std::string(text) + ":\n" + boost::diagnostic_information(e, true) + "\n";
    } catch (...) {
        return std::string(text) + ":\n unknown exception.\n";
    }
}

} // namespace

void reportStatus(int level, const char* text, const char* file, long line,
                  const char*) noexcept {
    char buffer[bufferSize];
    std::snprintf(buffer, sizeof buffer, ">>>>>>>>|- %s in [mivo-logconf:%s:%ld] - %s",
                  levelText(level), fileName(file != nullptr ? file : ""), line,
                  text != nullptr ? text : "");
    try {
        destinationOf(level)(buffer);
    } catch (...) {
    }
}

void reportStatusFormatted(int level, const char* file, long line, const char* function,
                           const char* format, ...) noexcept {
    char buffer[bufferSize];
    va_list arguments;
    va_start(arguments, format);
    // The text is cut to 4095 characters here, and the prefix added later takes its share of a
    // second buffer of the same size, so less of a long text survives.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    reportStatus(level, buffer, file, line, function);
}

void reportCurrentException(const char* text, const char* file, long line,
                            const char* function) noexcept {
    try {
        const std::string report = currentExceptionText(text != nullptr ? text : "");
        reportStatus(StatusLevel::ERROR, report.c_str(), file, line, function);
    } catch (...) {
    }
}

void reportCurrentExceptionFormatted(const char* file, long line, const char* function,
                                     const char* format, ...) noexcept {
    char buffer[bufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    reportCurrentException(buffer, file, line, function);
}

void writeStatusText(int level, const char* text) noexcept {
    try {
        // No buffer is involved, so a long log line handed over by the file sink is not cut.
        destinationOf(level)(text != nullptr ? text : "");
    } catch (...) {
    }
}

}}} // namespace mivo::logging::impl
