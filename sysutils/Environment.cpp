// getenv under one process-wide lock, copying the value before the lock is left.
#include "sysutils/Environment.h"

#include <boost/thread/mutex.hpp>

#include <cstdlib>
#include <mutex>

namespace mivo { namespace sys {

namespace {
boost::mutex& environmentLock() {
    static boost::mutex lock;
    return lock;
}
} // namespace

boost::optional<std::string> getEnvironmentVariable(const std::string& name) {
    std::lock_guard<boost::mutex> guard(environmentLock());
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return boost::none;
    return std::string(value);
}

}} // namespace mivo::sys
