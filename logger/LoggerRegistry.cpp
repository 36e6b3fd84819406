// The one registry of loggers per process: created by the first request (which
// reads the configuration), it builds each named logger once and hands out the
// same logger for every later request of that name.
#include "logger/LoggerImpl.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LoggerSettings.h"

#include <boost/regex.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/unordered_map.hpp>

#include <atomic>
#include <stdexcept>
#include <string>

namespace mivo { namespace logging {

namespace {

std::atomic<bool> registryDestroyed{false};

class LoggerMapWrapper {
public:
    LoggerMapWrapper()
        : pin_(impl::aquire_handle()), settings_(&consoleMutex_),
          namePattern_("[A-Za-z][A-Za-z0-9_\\-]*(\\.[A-Za-z][A-Za-z0-9_\\-]*)*") {}

    ~LoggerMapWrapper() { registryDestroyed = true; }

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
        const Logger logger = impl::wrapLogger(settings_.createLoggerImpl(name));
        loggers_.emplace(name, logger);
        return logger;
    }

private:
    // Released last: the members below are destroyed before it.
    struct Pin {
        explicit Pin(void* handle) : handle(handle) {}
        ~Pin() { impl::release_handle(handle); }
        void* handle;
    } pin_;
    boost::mutex mutex_;
    boost::mutex consoleMutex_;
    impl::LoggerSettings settings_;
    boost::unordered_map<std::string, Logger> loggers_;
    boost::regex namePattern_;
};

LoggerMapWrapper& registry() {
    if (registryDestroyed)
        MIVO_THROW_LOCATED(std::runtime_error("Logger registry used after its destruction"));
    // A creation that fails is not remembered: the next request tries again.
    static LoggerMapWrapper instance;
    return instance;
}

} // namespace

Logger Logger::getLogger(const char* name) {
    return registry().get(name);
}

}} // namespace mivo::logging
