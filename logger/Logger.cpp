// The level test, the dispatch of a record to the sink entries and the line text.
#include "logger/LoggerImpl.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LevelTranslator.h"
#include "sysutils/DateTime.h"
#include "sysutils/Process.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <stdexcept>
#include <utility>

namespace mivo { namespace logging {

namespace {

// Indexed by the numeric value of a level, so the order here has to follow the order of the
// enumeration. LevelTranslator reads the same table backwards, from text to level.
const char* const levelNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

// The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is above
// FATAL.
bool isValidLevel(Level::type level) {
    return static_cast<std::uint32_t>(level) <= static_cast<std::uint32_t>(Level::FATAL);
}

[[noreturn]] void throwInvalidLevel(Level::type level) {
    MIVO_THROW_LOCATED(std::runtime_error("Invalid logging level (ordinal value: " +
                                          std::to_string(static_cast<std::int32_t>(level)) + ")"));
}

// Writes lower-case hex without leading zeros. Digits come out lowest first and are appended in
// reverse: 0x1a2f is stored as f, 2, a, 1 and appended as "1a2f". Eight places hold any 32-bit
// value.
void appendHex(std::string& out, std::uint32_t value) {
    char digits[8];
    int n = 0;
    // The test comes last so that zero still gives one digit, "0".
    do {
        digits[n++] = "0123456789abcdef"[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    while (n > 0)
        out += digits[--n];
}

} // namespace

namespace impl {

ISink::~ISink() = default;
SinkContext::~SinkContext() = default;

boost::optional<Level::type> LevelTranslator::get_value(const std::string& text) const {
    // The match is exact and case-sensitive: "INFO" gives 2, while "info" gives nothing.
    for (int i = 0; i <= Level::FATAL; ++i)
        if (text == levelNames[i])
            return static_cast<Level::type>(i);
    return boost::none;
}

std::string formatLogLine(const boost::posix_time::ptime& time, std::uint32_t threadId,
                          Level::type level, const std::string& name, const char* message) {
    const std::string timeText =
        sys::posix::toIsoExtendedString(time, sys::posix::FormatOption::Microseconds);
    const char* levelName = Logger::Impl::toLevelName(level);
    const std::size_t messageLength = std::char_traits<char>::length(message);
    std::string line;
    // With eight hex digits the fixed parts take 29 characters, so this reservation covers the
    // whole line.
    line.reserve(name.size() + timeText.size() + 37 + messageLength);
    line += timeText;
    line += " [tid=0x";
    appendHex(line, threadId);
    line += "] [";
    line += levelName;
    // Pads the name to five characters so that the columns after it line up: "INFO" gets one
    // space, "ERROR" none.
    line.append(5 - std::char_traits<char>::length(levelName), ' ');
    line += "] ";
    line += name;
    line += ": ";
    line.append(message, messageLength);
    line += '\n';
    return line;
}

// Linked with -z nodelete, the library is never unloaded: there is nothing to pin.
void* aquire_handle() {
    return nullptr;
}

void release_handle(void*) {}

} // namespace impl

Logger::Impl::Impl(std::string name, Level::type threshold, std::vector<impl::SinkInfo> sinks)
    : name_(std::move(name)), threshold_(threshold), sinks_(std::move(sinks)) {}

const char* Logger::Impl::toLevelName(Level::type level) {
    if (!isValidLevel(level))
        throwInvalidLevel(level);
    return levelNames[level];
}

std::string Logger::Impl::formatRecord(Level::type level, const char* message) const {
    return impl::formatLogLine(boost::posix_time::microsec_clock::local_time(),
                               sys::currentThreadId(), level, name_, message);
}

void Logger::Impl::log(Level::type level, const char* message) const {
    // Without sinks nothing is formatted, so the level is not checked here either.
    if (sinks_.empty())
        return;
    // Formatted once for the whole loop, so the entries share one time stamp and one thread id.
    const impl::LogEvent event{formatRecord(level, message), level};
    for (const impl::SinkInfo& entry : sinks_)
        if (entry.level <= level)
            entry.sink->write(event);
}

Logger::Logger(boost::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

bool Logger::isEnabled(Level::type level) const {
    if (!isValidLevel(level))
        throwInvalidLevel(level);
    return level >= impl_->threshold();
}

void Logger::log(Level::type level, const char* text) const {
    if (isEnabled(level))
        impl_->log(level, text);
}

// The message goes on as a C string, so a NUL inside the text ends it.
void Logger::log(Level::type level, const std::string& text) const {
    impl_->log(level, text.c_str());
}

}} // namespace mivo::logging
