// One log statement as a temporary: LogRecord(logger, Level::WARN) << "text" << n;
// collects insertions only when the level is enabled and hands the text to the
// logger at the end of the statement, never letting a failure escape.
#pragma once

#include "logger/Logger.h"

#include <boost/optional.hpp>

#include <ios>
#include <ostream>
#include <sstream>

namespace mivo { namespace logging {

class LogRecord;

namespace impl {
// Reports the exception being handled at ERROR through the record's logger.
void logStreamingException(const LogRecord& record) noexcept;
} // namespace impl

class LogRecord {
public:
    // The level is tested here, once; an invalid level raises.
    LogRecord(const Logger& logger, Level::type level);
    ~LogRecord();

    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    template <class T>
    LogRecord& operator<<(const T& value) {
        if (enabled_)
            stream() << value;
        return *this;
    }

    // Manipulators such as std::endl and std::hex.
    LogRecord& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        if (enabled_)
            stream() << manipulator;
        return *this;
    }
    LogRecord& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
        if (enabled_)
            stream() << manipulator;
        return *this;
    }

private:
    friend void impl::logStreamingException(const LogRecord& record) noexcept;

    std::ostringstream& stream() {
        if (!stream_)
            stream_.emplace(std::ios_base::out);
        return *stream_;
    }

    const Logger* logger_;
    Level::type level_;
    bool enabled_;
    boost::optional<std::ostringstream> stream_;
};

// Logs a Boost.Format text with one number applied (printf-style directives);
// formatting errors reach the caller.
void logFormatted(const Logger& logger, Level::type level, const char* format, double value);

}} // namespace mivo::logging
