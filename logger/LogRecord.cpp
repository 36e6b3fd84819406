// Emission of a log statement's text and the report of a failure while the
// statement is emitted.
#include "logger/LogRecord.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/format.hpp>

#include <exception>
#include <string>

namespace mivo { namespace logging {

namespace impl {

void logStreamingException(const LogRecord& record) noexcept {
    try {
        std::string text;
        try {
            throw;
        } catch (const boost::exception& e) {
            text = boost::diagnostic_information(e, true);
        } catch (const std::exception& e) {
            text = boost::diagnostic_information(e, true);
        } catch (...) {
            text = "Unknown exception during logger IO streaming";
        }
        record.logger_->log(Level::ERROR, text.c_str());
    } catch (...) {
        // The report itself failed; the statement still completes.
    }
}

} // namespace impl

LogRecord::LogRecord(const Logger& logger, Level::type level)
    : logger_(&logger), level_(level), enabled_(logger.isEnabled(level)) {}

LogRecord::~LogRecord() {
    if (!enabled_)
        return;
    try {
        const std::string text = stream().str();
        logger_->log(level_, text);
    } catch (...) {
        impl::logStreamingException(*this);
    }
}

void logFormatted(const Logger& logger, Level::type level, const char* format, double value) {
    if (!logger.isEnabled(level))
        return;
    logger.log(level, (boost::format(format) % value).str());
}

}} // namespace mivo::logging
