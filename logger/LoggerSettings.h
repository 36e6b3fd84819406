// The logger configuration of the process: found once (host exports, files beside
// the executable, built-in default), parsed into sinks and per-name entries, and
// the rule that gives each requested logger its threshold and sinks.
#pragma once

#include "logger/LoggerImpl.h"
#include "logger/Sink.h"

#include <boost/noncopyable.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/unordered_map.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace mivo { namespace sys {
class HostExports;
}} // namespace mivo::sys

namespace mivo { namespace logging { namespace impl {

// One <logger> element.
struct LoggerEntry {
    Level::type level;
    std::vector<SinkInfo> sinks;
    // Set when the element referenced a null sink (which adds nothing to sinks).
    bool nullReferences = false;
};

// What a sink factory receives.
struct SinkFactoryArgs {
    const SinkContext& context;
    boost::mutex* consoleMutex;
};

typedef boost::shared_ptr<ISink> (*SinkFactory)(const SinkFactoryArgs& args);

class LoggerSettings : boost::noncopyable {
public:
    // Finds the configuration of the process and parses it; an unusable document
    // is reported and replaced by the built-in default.
    explicit LoggerSettings(boost::mutex* consoleMutex);
    // Parses the given document the same way (falls back to the default).
    LoggerSettings(boost::mutex* consoleMutex, const boost::property_tree::ptree& document);

    // The logger of a name: the nearest configured ancestor's level and sinks.
    Logger::Impl createLoggerImpl(const char* name) const;

    Level::type rootLevel() const { return rootLevel_; }
    const std::vector<SinkInfo>& rootSinks() const { return rootSinks_; }
    const boost::unordered_map<std::string, LoggerEntry>& loggers() const { return loggers_; }

    // The steps of finding and parsing a configuration.
    class Impl;

private:
    friend class Impl;

    boost::mutex* consoleMutex_;
    boost::unordered_map<std::string, LoggerEntry> loggers_;
    Level::type rootLevel_ = Level::INFO;
    std::vector<SinkInfo> rootSinks_;
};

class LoggerSettings::Impl {
public:
    static boost::property_tree::ptree find_configuration();
    // The same over the given view of the host's exports.
    static boost::property_tree::ptree find_configuration(const sys::HostExports& host);
    // The host's function that writes the document text, resp. a file path (UTF-8).
    static boost::optional<boost::property_tree::ptree> try_safe_conf_xml_load(void* function);
    static boost::optional<boost::property_tree::ptree> try_safe_conf_path_load(void* function);
    static boost::optional<boost::property_tree::ptree> try_safe_load_xml(std::istream& in);
    static void try_parse_configuration(LoggerSettings& settings,
                                        const boost::property_tree::ptree& document);
    // Raises the schema's errors.
    static void parse_configuration(LoggerSettings& settings,
                                    const boost::property_tree::ptree& document);
    static const char* defaultDocument();

    class MapSinkContext;
};

}}} // namespace mivo::logging::impl
