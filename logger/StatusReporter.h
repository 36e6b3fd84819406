// How the logging component reports its own problems (configuration, failing
// sinks, lost asynchronous events): one prefixed text to the console streams,
// never through a logger. Nothing here throws.
#pragma once

namespace mivo { namespace logging { namespace impl {

// Status levels; any other value is written as "???".
struct StatusLevel {
    enum : int { INFO = 0, WARN = 1, ERROR = 2 };
};

// Writes ">>>>>>>>|- LEVEL in [mivo-logconf:<file name>:<line>] - <text>", cut to
// 4095 characters, to standard error (WARN, ERROR) or standard output (INFO).
// No line feed is added.
void reportStatus(int level, const char* text, const char* file, long line,
                  const char* function) noexcept;

void reportStatusFormatted(int level, const char* file, long line, const char* function,
                           const char* format, ...) noexcept
    __attribute__((format(printf, 5, 6)));

// Reports the exception being handled at ERROR: the text, ":" and a line feed, the
// exception's diagnostic text and a line feed.
void reportCurrentException(const char* text, const char* file, long line,
                            const char* function) noexcept;

void reportCurrentExceptionFormatted(const char* file, long line, const char* function,
                                     const char* format, ...) noexcept
    __attribute__((format(printf, 4, 5)));

// The finished text, without prefix, to the destination of the level.
void writeStatusText(int level, const char* text) noexcept;

}}} // namespace mivo::logging::impl
