// The logger object behind a handle: name, threshold and sink entries fixed at
// creation, the dispatch of one record and the exact text of a log line; and the
// module pin that keeps the logger's code loaded while logger objects live.
#pragma once

#include "logger/Logger.h"
#include "logger/Sink.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace logging {

class Logger::Impl {
public:
    Impl(std::string name, Level::type threshold, std::vector<impl::SinkInfo> sinks);

    const std::string& name() const { return name_; }
    Level::type threshold() const { return threshold_; }
    const std::vector<impl::SinkInfo>& sinks() const { return sinks_; }

    // Hands the line to every entry whose level the record reaches, in order; an
    // exception of a sink leaves at once.
    void log(Level::type level, const char* message) const;

    // The level's name; an invalid level raises.
    static const char* toLevelName(Level::type level);

    // The line of a record made now on the calling thread.
    std::string formatRecord(Level::type level, const char* message) const;

private:
    std::string name_;
    Level::type threshold_;
    std::vector<impl::SinkInfo> sinks_;
};

namespace impl {

// The line for a record: "<date> <time.ffffff> [tid=0x<hex>] [LEVEL] name: message\n".
std::string formatLogLine(const boost::posix_time::ptime& time, std::uint32_t threadId,
                          Level::type level, const std::string& name, const char* message);

// The module pin. The shared library is linked with -z nodelete, so its code stays
// loaded for the life of the process and the pin holds nothing (null).
void* aquire_handle();
void release_handle(void* handle);

// The pin followed by the wrapped object, in one shared allocation: the pin is
// taken before the object is built and released after it is destroyed.
template <class T>
class lifetime_wrapper {
public:
    explicit lifetime_wrapper(const T& prototype) : pin_(aquire_handle()), wrapped_(prototype) {}

    T& wrapped() { return wrapped_; }

private:
    struct Pin {
        explicit Pin(void* handle) : handle(handle) {}
        ~Pin() { release_handle(handle); }
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;
        void* handle;
    };

    Pin pin_;
    T wrapped_;
};

// A handle to a pinned copy of the prototype.
inline Logger wrapLogger(const Logger::Impl& prototype) {
    auto block = boost::make_shared<lifetime_wrapper<Logger::Impl>>(prototype);
    return Logger(boost::shared_ptr<const Logger::Impl>(block, &block->wrapped()));
}

} // namespace impl

}} // namespace mivo::logging
