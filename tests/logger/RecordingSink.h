// A sink of the logger tests that records the events it receives, in the order
// the dispatch hands them over.
#pragma once

#include "logger/Sink.h"
#include "tests/support/CapturedOutput.h"

#include <boost/thread/mutex.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace test {

// Records every event; optionally throws from write instead.
class RecordingSink : public logging::impl::ISink {
public:
    explicit RecordingSink(std::string name = std::string(), std::vector<std::string>* order = nullptr)
        : name_(std::move(name)), order_(order) {}

    void write(const logging::impl::LogEvent& event) override {
        boost::mutex::scoped_lock lock(mutex_);
        if (order_ != nullptr)
            order_->push_back(name_);
        if (throws_)
            throw std::runtime_error("sink failure");
        events.push_back(event);
    }

    void setThrows(bool throws) { throws_ = throws; }

    std::vector<logging::impl::LogEvent> events;

private:
    boost::mutex mutex_;
    std::string name_;
    std::vector<std::string>* order_;
    bool throws_ = false;
};

}} // namespace mivo::test
