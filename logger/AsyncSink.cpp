// The worker and the stopping of asynchronous sinks, and the process-wide set of
// running ones that is stopped at exit.
#include "logger/AsyncSink.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/StatusReporter.h"
#include "sysutils/Process.h"

#include <boost/bind/bind.hpp>
#include <boost/current_function.hpp>

#include <set>
#include <stdexcept>
#include <utility>

namespace mivo { namespace logging { namespace impl {

namespace {

// Passes log events from the calling threads to one worker thread per sink through a queue guarded
// by queueLock_. The constructor resolves the targets before it starts the worker, write() appends
// and wakes it, and async_write() delivers with the lock released. stop() sets stopRequested_,
// joins the worker once it has emptied the queue, then counts what is left and releases the
// targets. A registry holds the sinks not yet stopped and stops them when static objects are
// destroyed.
const char* const reportSource = "async_sink";

// The running asynchronous sinks; the ones still running at exit are stopped.
class AsyncSinkRegistry {
public:
    AsyncSinkRegistry() = default;
    AsyncSinkRegistry(const AsyncSinkRegistry&) = delete;
    AsyncSinkRegistry& operator=(const AsyncSinkRegistry&) = delete;

    // Takes the set over under the lock but stops the sinks after releasing it: stop() calls
    // remove(), which locks the same non-recursive mutex and would deadlock.
    ~AsyncSinkRegistry() {
        std::set<AsyncSink*> running;
        {
            boost::mutex::scoped_lock lock(mutex_);
            running.swap(sinks_);
        }
        for (AsyncSink* sink : running)
            sink->stop();
    }

    void insert(AsyncSink* sink) {
        boost::mutex::scoped_lock lock(mutex_);
        sinks_.insert(sink);
    }

    void remove(AsyncSink* sink) {
        boost::mutex::scoped_lock lock(mutex_);
        sinks_.erase(sink);
    }

private:
    boost::mutex mutex_;
    std::set<AsyncSink*> sinks_;
};

// Built on first use, which is thread-safe for a local static, and destroyed at exit, which
// triggers the final stops.
AsyncSinkRegistry& asyncSinkRegistry() {
    static AsyncSinkRegistry registry;
    return registry;
}

// Call only from a catch handler, on the worker itself: it reports the exception in flight and the
// calling thread's id.
void reportWorkerException() noexcept {
    reportCurrentExceptionFormatted(reportSource, __LINE__, BOOST_CURRENT_FUNCTION,
                                    "[tid=%llu] Worker thread exception\n",
                                    static_cast<unsigned long long>(sys::currentThreadId()));
}

} // namespace

AsyncSink::AsyncSink(const SinkContext& context) {
    const boost::property_tree::ptree& element = context.element();
    name_ = element.get<std::string>("<xmlattr>.name");
    bool anyReference = false;
    for (const auto& child : element) {
        if (child.first != "sink")
            continue;
        anyReference = true;
        const std::string ref = child.second.get<std::string>("<xmlattr>.ref");
        // A sink that refers to itself would queue each event again on delivery, without end.
        if (ref == name_)
            MIVO_THROW_LOCATED(std::runtime_error(
                "Invalid self-reference within <sink> reference of sink '" + name_ + "'"));
        SinkInfo target = context.get_sink_info(ref);
        // A reference that yields no sink is left out, yet still counts as a reference for the
        // check below.
        if (target.sink)
            targets_.push_back(std::move(target));
    }
    if (!anyReference)
        MIVO_THROW_LOCATED(std::runtime_error("No <sink> reference within sink '" + name_ + "' element"));
    // Started last, because the worker reads targets_ without a lock.
    worker_ = boost::thread(boost::bind(&AsyncSink::async_write, this));
    asyncSinkRegistry().insert(this);
}

AsyncSink::~AsyncSink() {
    stop();
    // stop() clears dropped_ after reporting it, so a count found here normally stems from events
    // written after the stop.
    if (dropped_ != 0)
        reportStatusFormatted(StatusLevel::ERROR, reportSource, __LINE__, BOOST_CURRENT_FUNCTION,
                              "There are %lu remaining events\n", static_cast<unsigned long>(dropped_));
}

void AsyncSink::write(const LogEvent& event) {
    {
        boost::mutex::scoped_lock lock(queueLock_);
        // Nobody would take the event any more: count it instead of keeping it.
        if (stopRequested_ || workerEnded_) {
            ++dropped_;
            return;
        }
        queue_.push_back(event);
    }
    queueCondition_.notify_one();
}

// Called without queueLock_, so a slow target does not hold up write(). A target set to WARN (3)
// skips an INFO event (2) and takes an ERROR event (4).
void AsyncSink::deliver(const LogEvent& event) {
    for (const SinkInfo& target : targets_)
        if (target.level <= event.level)
            target.sink->write(event);
}

// Runs in two phases: the first waits for events until a stop is requested, the second writes out
// the remaining queue without waiting.
void AsyncSink::async_write() noexcept {
    try {
        for (;;) {
            LogEvent event;
            {
                boost::mutex::scoped_lock lock(queueLock_);
                // Tested in a loop because a wait can wake without cause. The wait is also where
                // interrupt() takes effect.
                while (!stopRequested_ && queue_.empty())
                    queueCondition_.wait(lock);
                if (stopRequested_)
                    break;
                event = std::move(queue_.front());
                queue_.pop_front();
            }
            deliver(event);
        }
    } catch (const boost::thread_interrupted&) {
        // Stopping: go on with writing out the queue.
    } catch (...) {
        reportWorkerException();
        boost::mutex::scoped_lock lock(queueLock_);
        // From here on write() only counts events; those still queued stay there for stop() to
        // count.
        workerEnded_ = true;
        return;
    }
    // stopRequested_ is set by now, so write() adds nothing more and the queue can only shrink.
    try {
        for (;;) {
            LogEvent event;
            {
                boost::mutex::scoped_lock lock(queueLock_);
                if (queue_.empty()) {
                    workerEnded_ = true;
                    return;
                }
                event = std::move(queue_.front());
                queue_.pop_front();
            }
            deliver(event);
        }
    } catch (...) {
        reportWorkerException();
        boost::mutex::scoped_lock lock(queueLock_);
        workerEnded_ = true;
    }
}

void AsyncSink::stop() noexcept {
    try {
        // Also ends a repeated call before it reaches the registry, which may already be destroyed
        // when a sink it stopped is destructed.
        if (!worker_.joinable())
            return;
        asyncSinkRegistry().remove(this);
        {
            boost::mutex::scoped_lock lock(queueLock_);
            // Set under the lock, so the worker cannot miss the wake-up between testing the flag
            // and starting to wait.
            stopRequested_ = true;
        }
        queueCondition_.notify_all();
        worker_.interrupt();
        worker_.join();
        std::uint64_t count;
        {
            boost::mutex::scoped_lock lock(queueLock_);
            if (!workerEnded_)
                reportStatusFormatted(StatusLevel::WARN, reportSource, __LINE__, BOOST_CURRENT_FUNCTION,
                                      "Irregular worker thread join, some logging events might got lost!\n");
            // Example: the worker failed with 3 events queued and 2 more arrived later, giving 5.
            count = queue_.size() + dropped_;
            queue_.clear();
            dropped_ = 0;
        }
        if (static_cast<std::uint32_t>(count) != 0)
            reportStatusFormatted(StatusLevel::ERROR, reportSource, __LINE__, BOOST_CURRENT_FUNCTION,
                                  "There are %lu remaining events\n", static_cast<unsigned long>(count));
        // Only after the join, since the worker iterates over targets_ until it ends.
        targets_.clear();
    } catch (...) {
        reportCurrentExceptionFormatted(reportSource, __LINE__, BOOST_CURRENT_FUNCTION,
                                        "AsyncSink::stop: Caught exception!\n");
    }
}

}}} // namespace mivo::logging::impl
