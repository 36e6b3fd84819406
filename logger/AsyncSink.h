// The asynchronous sink: write only queues the event; one worker thread owned by
// the sink hands the events in order to the sinks it refers to, and writes out
// what is still queued when the sink is stopped.
#pragma once

#include "logger/Sink.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace mivo { namespace logging { namespace impl {

class AsyncSink : public ISink {
public:
    // Reads the name and the <sink ref> children, obtains the targets through the
    // context, starts the worker.
    explicit AsyncSink(const SinkContext& context);
    ~AsyncSink() override;

    void write(const LogEvent& event) override;

    // Writes out the queue, ends the worker, reports events that were not
    // delivered, releases the targets. A second call does nothing.
    void stop() noexcept;

private:
    void async_write() noexcept;
    void deliver(const LogEvent& event);

    std::string name_;
    std::deque<LogEvent> queue_;
    boost::mutex queueLock_;
    boost::condition_variable queueCondition_;
    bool stopRequested_ = false;
    bool workerEnded_ = false;
    // Events that arrived when no worker would take them any more.
    std::uint64_t dropped_ = 0;
    std::vector<SinkInfo> targets_;
    boost::thread worker_;
};

}}} // namespace mivo::logging::impl
