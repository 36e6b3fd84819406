// What every sink implements and receives: the formatted event, the sink entry
// of a logger, and the context through which a sink under construction reads its
// settings and finds the sinks it forwards to.
#pragma once

#include "logger/Level.h"

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace mivo { namespace logging { namespace impl {

// One record as a sink receives it: the complete line (ending with a line feed)
// and the record's level.
struct LogEvent {
    std::string text;
    Level::type level;
};

class ISink : boost::noncopyable {
public:
    virtual ~ISink();
    // Called concurrently from any thread; each sink guards itself.
    virtual void write(const LogEvent& event) = 0;
};

// A sink with the lowest record level it is handed.
struct SinkInfo {
    boost::shared_ptr<ISink> sink;
    Level::type level;
};

class SinkContext : boost::noncopyable {
public:
    explicit SinkContext(const boost::property_tree::ptree& element) : element_(element) {}
    virtual ~SinkContext();

    // The configured sink of that name with its level, created on first demand.
    virtual SinkInfo get_sink_info(const std::string& name) const = 0;

    // The sink's own <sink> element (attributes under "<xmlattr>").
    const boost::property_tree::ptree& element() const { return element_; }

private:
    const boost::property_tree::ptree& element_;
};

}}} // namespace mivo::logging::impl
