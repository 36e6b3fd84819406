// Finding the configuration document, checking it against the schema while
// creating the referenced sinks, and building loggers from the result.
#include "logger/LoggerSettings.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/AsyncSink.h"
#include "logger/ConsoleSink.h"
#include "logger/LevelTranslator.h"
#include "logger/RollingFileSink.h"
#include "logger/StatusReporter.h"
#include "sysutils/HostExports.h"
#include "sysutils/Paths.h"

#include <boost/current_function.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/regex.hpp>

#include <utf8cpp/utf8.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace logging { namespace impl {

namespace {

namespace pt = boost::property_tree;

// The source name under which the configuration's reports appear.
const char* const reportSource = "logger_config";

// A macro, not a function, so that the line and function reported are those of the place that uses
// it.
#define MIVO_CONFIG_REPORT(level, text) \
    reportStatus((level), (text), reportSource, __LINE__, BOOST_CURRENT_FUNCTION)
// Belongs inside a catch block: the exception is not passed along but taken as the one currently
// handled.
#define MIVO_CONFIG_REPORT_EXCEPTION(text) \
    reportCurrentException((text), reportSource, __LINE__, BOOST_CURRENT_FUNCTION)

// Signature of both host functions: they write their answer into the string. The address arrives
// as void* and is cast to this type unchecked, so the host has to export exactly this form.
typedef void (*ConfigurationExport)(std::string*);

[[noreturn]] void schemaError(const std::string& text) {
    MIVO_THROW_LOCATED(std::runtime_error(text));
}

// Serves the three console classes, which differ only in type. They share one mutex, and each
// reads its settings from its own <sink> element.
template <class Sink>
boost::shared_ptr<ISink> makeConsoleType(const SinkFactoryArgs& args) {
    return boost::make_shared<Sink>(args.consoleMutex, args.context.element());
}

// A null sink is an empty pointer. resolveReferences recognises it by that and records the
// reference without adding an entry.
boost::shared_ptr<ISink> makeNull(const SinkFactoryArgs&) {
    return boost::shared_ptr<ISink>();
}

boost::shared_ptr<ISink> makeDebugOutput(const SinkFactoryArgs& args) {
    return boost::make_shared<DebugOutputSink>(args.consoleMutex);
}

boost::shared_ptr<ISink> makeRollingFile(const SinkFactoryArgs& args) {
    return boost::make_shared<RollingFileSink>(args.context.element());
}

// Passes the whole context instead of the element alone, which gives the sink access to other
// sinks by name through get_sink_info.
boost::shared_ptr<ISink> makeAsync(const SinkFactoryArgs& args) {
    return boost::make_shared<AsyncSink>(args.context);
}

// The class names a document may use. parse_configuration tests a name against this table before
// it stores a definition, so the lookup in createSink finds an entry. A new sink class needs its
// line here.
const std::map<std::string, SinkFactory>& sinkClasses() {
    static const std::map<std::string, SinkFactory> classes = {
        {"mivo.logging.NullSink", &makeNull},
        {"mivo.logging.ConsoleSink", &makeConsoleType<ConsoleSink>},
        {"mivo.logging.StdOutSink", &makeConsoleType<StdOutSink>},
        {"mivo.logging.StdErrSink", &makeConsoleType<StdErrSink>},
        {"mivo.logging.DebugOutputSink", &makeDebugOutput},
        {"mivo.logging.RollingFileSink", &makeRollingFile},
        {"mivo.logging.AsyncSink", &makeAsync},
    };
    return classes;
}

// One <sink> element while a document is parsed.
struct SinkDefinition {
    std::string className;
    // Points into the document being parsed and is valid only as long as that document is.
    const pt::ptree* element;
    // The level is filled in when the element is read; the sink stays empty until createSink
    // builds it.
    SinkInfo info;
    // A flag of its own, because an empty sink pointer does not mean "not yet built": a null sink
    // stays empty after creation.
    bool created = false;
    // Set while the sink is being constructed: a reference back to it is a cycle.
    bool creating = false;
};

typedef boost::unordered_map<std::string, SinkDefinition> DefinitionMap;

// Declared ahead because createSink and MapSinkContext::get_sink_info call each other when one
// sink refers to another.
SinkInfo createSink(const std::string& name, SinkDefinition& definition, LoggerSettings& settings,
                    DefinitionMap& definitions, boost::mutex* consoleMutex);

// The optional level attribute; an unknown text is the property tree's conversion error.
boost::optional<Level::type> optionalLevel(const pt::ptree& element) {
    // Fetching the attribute first keeps a missing level apart from a wrong one. A direct
    // get_optional would return nothing for both, and a misspelt level would pass unnoticed.
    const auto attribute = element.get_child_optional("<xmlattr>.level");
    if (!attribute)
        return boost::none;
    return attribute->get_value<Level::type>(LevelTranslator());
}

// Opens a configuration file for reading. A directory opens here as well, but
// cannot be read: it counts as a file that cannot be opened.
bool openForReading(const std::string& file, std::ifstream& in) {
    // With the error code the test does not throw; if it fails, the attempt to open the file
    // decides.
    boost::system::error_code error;
    if (boost::filesystem::is_directory(file, error))
        return false;
    in.open(file);
    return static_cast<bool>(in);
}

// Nothing is returned for a file that is missing, cannot be opened or cannot be parsed, and
// find_configuration then moves on to its next source.
boost::optional<pt::ptree> fromFile(const boost::filesystem::path& file) {
    boost::system::error_code error;
    if (!boost::filesystem::exists(file, error))
        return boost::none;
    std::ifstream in;
    if (!openForReading(file.string(), in))
        return boost::none;
    return LoggerSettings::Impl::try_safe_load_xml(in);
}

} // namespace

class LoggerSettings::Impl::MapSinkContext : public SinkContext {
public:
    MapSinkContext(const pt::ptree& element, LoggerSettings& settings, DefinitionMap& definitions,
                   boost::mutex* consoleMutex)
        : SinkContext(element), settings_(settings), definitions_(definitions),
          consoleMutex_(consoleMutex) {}

    // Builds the named sink on demand. Creation starts only from <root> and <logger> elements,
    // when the definitions are complete, so a sink may refer to one that stands later in the
    // document.
    SinkInfo get_sink_info(const std::string& name) const override {
        auto found = definitions_.find(name);
        if (found == definitions_.end())
            schemaError("Unknown <sink> reference '" + name + "'");
        return createSink(name, found->second, settings_, definitions_, consoleMutex_);
    }

private:
    LoggerSettings& settings_;
    DefinitionMap& definitions_;
    boost::mutex* consoleMutex_;
};

namespace {

// Builds a sink at its first reference and returns the stored entry for later ones, so loggers
// naming the same sink share one object. Sinks it refers to are built first, through the context.
// A definition without references is not built at all.
SinkInfo createSink(const std::string& name, SinkDefinition& definition, LoggerSettings& settings,
                    DefinitionMap& definitions, boost::mutex* consoleMutex) {
    if (definition.created)
        return definition.info;
    // If sink "a" refers to "b" and "b" back to "a", the second request for "a" arrives while it
    // is still marked as being created. Without this test the two would recurse without end.
    if (definition.creating)
        schemaError("Cyclic <sink> reference to sink '" + name + "'");
    definition.creating = true;
    try {
        // Lives only for the factory call: a sink may use the context in its constructor but must
        // not keep a reference to it.
        const LoggerSettings::Impl::MapSinkContext context(*definition.element, settings, definitions,
                                                           consoleMutex);
        definition.info.sink =
            sinkClasses().at(definition.className)(SinkFactoryArgs{context, consoleMutex});
    } catch (...) {
        // Cleared on failure too, so that another reference to this sink would try again instead
        // of being reported as a cycle.
        definition.creating = false;
        throw;
    }
    definition.creating = false;
    // Set only after the factory has returned, so a failed sink is not handed out as finished.
    definition.created = true;
    return definition.info;
}

// Resolves the <sink ref> children of a <root> or <logger> element; returns
// whether any was present.
bool resolveReferences(const pt::ptree& element, std::vector<SinkInfo>& sinks, bool& nullReferences,
                       LoggerSettings& settings, DefinitionMap& definitions, boost::mutex* consoleMutex) {
    bool any = false;
    for (const auto& child : element) {
        if (child.first != "sink")
            continue;
        // Null sinks count as well: a <root> that names only a null sink is accepted.
        any = true;
        // A reference without the attribute raises the property tree's own error.
        const std::string ref = child.second.get<std::string>("<xmlattr>.ref");
        auto found = definitions.find(ref);
        if (found == definitions.end())
            schemaError("Unknown <sink> reference '" + ref + "'");
        const SinkInfo info = createSink(ref, found->second, settings, definitions, consoleMutex);
        // Entries keep document order, which is the order in which a record is dispatched. A sink
        // referenced twice gets two entries and receives the record twice.
        if (info.sink)
            sinks.push_back(info);
        else
            nullReferences = true;
    }
    return any;
}

} // namespace

// The last resort of both finding and parsing. It has to satisfy parse_configuration itself, since
// nothing further stands behind it.
const char* LoggerSettings::Impl::defaultDocument() {
    return "<mivo-logconf><sink name=\"console\" class=\"mivo.logging.ConsoleSink\"/>"
           "<root level=\"INFO\"><sink ref=\"console\"/></root></mivo-logconf>";
}

// Finding and parsing are separate steps. A document that loads as XML but breaks the schema is
// replaced by the built-in default; the remaining sources are not searched again.
LoggerSettings::LoggerSettings(boost::mutex* consoleMutex) : consoleMutex_(consoleMutex) {
    Impl::try_parse_configuration(*this, Impl::find_configuration());
}

LoggerSettings::LoggerSettings(boost::mutex* consoleMutex, const pt::ptree& document)
    : consoleMutex_(consoleMutex) {
    Impl::try_parse_configuration(*this, document);
}

pt::ptree LoggerSettings::Impl::find_configuration() { return find_configuration(sys::HostExports()); }

// Tries the sources in fixed order and returns the first that loads as XML: the host's document
// text, the host's file path, two files beside the executable, the built-in default. The schema is
// not checked here.
pt::ptree LoggerSettings::Impl::find_configuration(const sys::HostExports& host) {
    // Only reported: the search goes on, and the files and the default can still supply a
    // document.
    if (!host.hasHandle()) {
        MIVO_CONFIG_REPORT(StatusLevel::ERROR, "Could not acquire handle to executable\n");
        MIVO_CONFIG_REPORT(StatusLevel::ERROR,
                           "self_loader could not be initialized. Any attempts to load the initializer functions "
                           "\"mivo_logging_get_logconf\" or \"mivo_logging_get_logconf_path\" will fail\n");
    }
    if (void* function = host.find("mivo_logging_get_logconf"))
        if (auto document = try_safe_conf_xml_load(function))
            return *document;
    if (void* function = host.find("mivo_logging_get_logconf_path"))
        if (auto document = try_safe_conf_path_load(function))
            return *document;
    const boost::filesystem::path executable = sys::executablePath();
    // The suffix is appended to the full executable path: for /opt/app/server this is
    // /opt/app/server-mivo-logconf.xml. It goes before the file shared by the directory,
    // /opt/app/mivo-logconf.xml, so one program can have settings of its own.
    if (auto document = fromFile(executable.string() + "-mivo-logconf.xml"))
        return *document;
    if (auto document = fromFile(executable.parent_path() / "mivo-logconf.xml"))
        return *document;
    std::istringstream in(defaultDocument());
    if (auto document = try_safe_load_xml(in))
        return *document;
    MIVO_CONFIG_REPORT(StatusLevel::ERROR, "Default configuration could not be loaded - program terminate\n");
    std::terminate();
}

// An exception from the host's function is reported and treated as no answer. An empty text also
// means no answer, but without a report.
boost::optional<pt::ptree> LoggerSettings::Impl::try_safe_conf_xml_load(void* function) {
    std::string text;
    try {
        reinterpret_cast<ConfigurationExport>(function)(&text);
    } catch (...) {
        MIVO_CONFIG_REPORT_EXCEPTION("mivo_logging_get_logconf failure");
        return boost::none;
    }
    if (text.empty())
        return boost::none;
    std::istringstream in(text);
    return try_safe_load_xml(in);
}

boost::optional<pt::ptree> LoggerSettings::Impl::try_safe_conf_path_load(void* function) {
    std::string text;
    try {
        reinterpret_cast<ConfigurationExport>(function)(&text);
    } catch (...) {
        MIVO_CONFIG_REPORT_EXCEPTION("mivo_logging_get_logconf_path failure");
        return boost::none;
    }
    if (text.empty())
        return boost::none;
    // Paths are UTF-8 here; text that is not fails the creation of the settings.
    std::u32string checked;
    // Only the check counts: invalid UTF-8 throws here, outside the try block, and so leaves the
    // search altogether. The converted text is dropped and the file is opened with the original
    // bytes.
    utf8::utf8to32(text.begin(), text.end(), std::back_inserter(checked));
    std::ifstream in;
    if (!openForReading(text, in)) {
        const std::string report =
            "mivo_logging_get_logconf_path returned a file path that cannot be opened: " + text + "\n";
        MIVO_CONFIG_REPORT(StatusLevel::ERROR, report.c_str());
        return boost::none;
    }
    return try_safe_load_xml(in);
}

// Turns a parse failure into a report and an empty result, so callers can go on to another source
// without handling exceptions.
boost::optional<pt::ptree> LoggerSettings::Impl::try_safe_load_xml(std::istream& in) {
    try {
        pt::ptree document;
        pt::read_xml(in, document);
        return document;
    } catch (...) {
        MIVO_CONFIG_REPORT_EXCEPTION("mivo-logconf configuration could not be parsed");
        return boost::none;
    }
}

// Leaves the settings either filled from the document or, after any error in it, filled from the
// built-in default.
void LoggerSettings::Impl::try_parse_configuration(LoggerSettings& settings, const pt::ptree& document) {
    try {
        parse_configuration(settings, document);
        return;
    } catch (...) {
        MIVO_CONFIG_REPORT_EXCEPTION(
            "XML analysis error: The resulting configuration is unusable - Falling back to default "
            "configuration");
    }
    std::istringstream in(defaultDocument());
    if (auto fallback = try_safe_load_xml(in)) {
        // Outside the try block: an error while applying the default, such as a sink that cannot
        // be built, reaches whoever is constructing the settings.
        parse_configuration(settings, *fallback);
        return;
    }
    MIVO_CONFIG_REPORT(StatusLevel::ERROR, "Default configuration could not be loaded - program terminate\n");
    std::terminate();
}

// Reads the children once, in document order, and requires sinks, then the root, then loggers.
// Later steps rest on earlier ones: references need the definitions, and loggers need the root's
// level. Elements of other names are skipped.
void LoggerSettings::Impl::parse_configuration(LoggerSettings& settings, const pt::ptree& document) {
    // Starts from a clean state, because the settings may hold a partial result from a document
    // that failed midway.
    settings.rootLevel_ = Level::INFO;
    settings.rootSinks_.clear();
    settings.loggers_.clear();
    const boost::regex sinkNamePattern("[A-Za-z:.\\-_0-9]+");
    DefinitionMap definitions;

    const pt::ptree& configuration = document.get_child("mivo-logconf");
    int sinkCount = 0;
    bool rootSeen = false;
    for (const auto& child : configuration) {
        const pt::ptree& element = child.second;
        if (child.first == "sink") {
            // Keeps the definitions complete before the first sink is built, since building begins
            // with <root>.
            if (rootSeen)
                schemaError("<root> element before <sink> element");
            ++sinkCount;
            const std::string name = element.get<std::string>("<xmlattr>.name");
            if (!boost::regex_match(name, sinkNamePattern))
                schemaError("Invalid sink name provided: '" + name + "'");
            // A sink without a level accepts every record its loggers let through, TRACE being the
            // lowest.
            const Level::type level = optionalLevel(element).value_or(Level::TRACE);
            if (definitions.count(name) != 0)
                schemaError("<sink> element with duplicate name '" + name + "' found");
            const std::string className = element.get<std::string>("<xmlattr>.class");
            if (sinkClasses().count(className) == 0)
                schemaError("<sink> element with unknown class attribute '" + className + "'");
            SinkDefinition definition;
            definition.className = className;
            definition.element = &element;
            definition.info = SinkInfo{boost::shared_ptr<ISink>(), level};
            definitions.emplace(name, definition);
        } else if (child.first == "root") {
            if (rootSeen)
                schemaError("Duplicate <root> element found");
            if (sinkCount == 0)
                schemaError("No <sink> element before <root> element");
            rootSeen = true;
            // Required here, unlike on sinks and loggers: get_child raises an error when the
            // attribute is missing.
            settings.rootLevel_ = element.get_child("<xmlattr>.level").get_value<Level::type>(LevelTranslator());
            // Needed only for the call. For the root an empty sink list already means silence,
            // with no parent to fall back on.
            bool nullReferences = false;
            if (!resolveReferences(element, settings.rootSinks_, nullReferences, settings, definitions,
                                   settings.consoleMutex_))
                schemaError("No <sink> reference within <root> element");
        } else if (child.first == "logger") {
            if (!rootSeen)
                schemaError("No <root> element before <logger> element");
            const std::string name = element.get<std::string>("<xmlattr>.name");
            if (settings.loggers_.count(name) != 0)
                schemaError("<logger> element with duplicate name '" + name + "' found");
            LoggerEntry entry;
            // The fallback is the root's level, not that of a configured parent. With root INFO,
            // "net" DEBUG and "net.http" without a level, "net.http" gets INFO.
            entry.level = optionalLevel(element).value_or(settings.rootLevel_);
            // The result is ignored because a logger may have no references; createLoggerImpl then
            // gives it the root's sinks.
            resolveReferences(element, entry.sinks, entry.nullReferences, settings, definitions,
                              settings.consoleMutex_);
            settings.loggers_.emplace(name, entry);
        }
    }
    // The checks inside the loop run only when a <root> or <logger> appears, so an empty
    // configuration or one with sinks alone is caught here.
    if (sinkCount == 0)
        schemaError("No <sink> element found");
    if (!rootSeen)
        schemaError("No <root> element found");
}

// Finds the closest configured entry by cutting words off the end of the name, then fixes level
// and sinks for the new logger. The name must not be null.
Logger::Impl LoggerSettings::createLoggerImpl(const char* name) const {
    const LoggerEntry* found = nullptr;
    if (!loggers_.empty()) {
        std::string candidate = name;
        for (;;) {
            auto entry = loggers_.find(candidate);
            if (entry != loggers_.end()) {
                found = &entry->second;
                break;
            }
            // For "net.http.client" the candidates are the full name, "net.http" and "net", then
            // the root settings. Cutting at points compares whole words, so "network" does not
            // pick up the entry for "net".
            const std::size_t point = candidate.rfind('.');
            if (point == std::string::npos)
                break;
            candidate.erase(point);
            if (candidate.empty())
                break;
        }
    }
    Level::type threshold = found != nullptr ? found->level : rootLevel_;
    // A logger that names only null sinks has an empty list, just like one without references. The
    // flag tells them apart: the first stays silent, the second uses the root's sinks.
    const bool ownSinks = found != nullptr && (!found->sinks.empty() || found->nullReferences);
    std::vector<SinkInfo> sinks = ownSinks ? found->sinks : rootSinks_;
    // Raises the threshold to the lowest level that some sink accepts. With threshold DEBUG and
    // sinks at WARN and ERROR it becomes WARN, so isEnabled answers false for INFO and no text is
    // built in vain. Without sinks it ends at FATAL.
    Level::type lowest = Level::FATAL;
    for (const SinkInfo& entry : sinks)
        if (entry.level < lowest)
            lowest = entry.level;
    if (lowest > threshold)
        threshold = lowest;
    return Logger::Impl(name, threshold, std::move(sinks));
}

}}} // namespace mivo::logging::impl
