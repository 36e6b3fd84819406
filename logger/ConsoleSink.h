// The sinks that write each record at once on the calling thread: the console
// sink (low levels to standard output, WARN and above to standard error), the
// standard-output and standard-error sinks, and the debugger-output sink.
#pragma once

#include "logger/MultiColorLayout.h"
#include "logger/Sink.h"

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/thread/mutex.hpp>

namespace mivo { namespace logging { namespace impl {

// TRACE to INFO to std::cout, WARN to FATAL to std::cerr, under the console lock.
class ConsoleSink : public ISink {
public:
    ConsoleSink(boost::mutex* consoleMutex, const boost::property_tree::ptree& element);
    void write(const LogEvent& event) override;

private:
    boost::mutex* consoleMutex_;
    boost::optional<LevelOpcodes> opcodes_;
};

// Every record to the C stream stdout, under the console lock.
class StdOutSink : public ISink {
public:
    StdOutSink(boost::mutex* consoleMutex, const boost::property_tree::ptree& element);
    void write(const LogEvent& event) override;

private:
    boost::mutex* consoleMutex_;
    boost::optional<LevelOpcodes> opcodes_;
};

// Every record to the C stream stderr, under the console lock.
class StdErrSink : public ISink {
public:
    StdErrSink(boost::mutex* consoleMutex, const boost::property_tree::ptree& element);
    void write(const LogEvent& event) override;

private:
    boost::mutex* consoleMutex_;
    boost::optional<LevelOpcodes> opcodes_;
};

// The debugger output channel, unlocked; Linux has no such channel, so the
// records go nowhere.
class DebugOutputSink : public ISink {
public:
    explicit DebugOutputSink(boost::mutex* consoleMutex);
    void write(const LogEvent& event) override;

private:
    // Kept like the other console-type sinks' lock, but never taken: the channel needs none.
    [[maybe_unused]] boost::mutex* consoleMutex_;
};

}}} // namespace mivo::logging::impl
