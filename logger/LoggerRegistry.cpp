// The one registry of loggers per process: builds each named logger once and
// hands out the same logger for every later request of that name.
#include "logger/LoggerImpl.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/ConsoleSink.h"

#include <boost/make_shared.hpp>
#include <boost/regex.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/unordered_map.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace logging {

namespace {

class LoggerMapWrapper {
public:
    LoggerMapWrapper()
        : pin_(impl::aquire_handle()),
          consoleSink_(boost::make_shared<impl::ConsoleSink>(&consoleMutex_,
                                                             boost::property_tree::ptree())),
          namePattern_("[A-Za-z][A-Za-z0-9_\\-]*(\\.[A-Za-z][A-Za-z0-9_\\-]*)*") {}

    ~LoggerMapWrapper() {
        loggers_.clear();
        consoleSink_.reset();
        impl::release_handle(pin_);
    }

    LoggerMapWrapper(const LoggerMapWrapper&) = delete;
    LoggerMapWrapper& operator=(const LoggerMapWrapper&) = delete;

    Logger get(const char* name) {
        boost::mutex::scoped_lock lock(mutex_);
        if (name != nullptr) {
            auto found = loggers_.find(name);
            if (found != loggers_.end())
                return found->second;
        }
        if (name == nullptr)
            MIVO_THROW_LOCATED(std::runtime_error("Invalid logger name: <NULL>"));
        if (!boost::regex_match(name, namePattern_))
            MIVO_THROW_LOCATED(
                std::runtime_error(std::string("Invalid logger name: \"") + name + "\""));
        const Logger logger = impl::wrapLogger(
            Logger::Impl(name, Level::INFO, {impl::SinkInfo{consoleSink_, Level::TRACE}}));
        loggers_.emplace(name, logger);
        return logger;
    }

private:
    void* pin_;
    boost::mutex mutex_;
    boost::mutex consoleMutex_;
    boost::shared_ptr<impl::ISink> consoleSink_;
    boost::unordered_map<std::string, Logger> loggers_;
    boost::regex namePattern_;
};

LoggerMapWrapper& registry() {
    // A creation that throws is tried again by the next request.
    static LoggerMapWrapper instance;
    return instance;
}

} // namespace

Logger Logger::getLogger(const char* name) {
    return registry().get(name);
}

}} // namespace mivo::logging
