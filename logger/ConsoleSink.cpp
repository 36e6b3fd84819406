// Output of the console-type sinks; colour only reaches a terminal, so a
// redirected or captured stream receives the plain text.
#include "logger/ConsoleSink.h"

#include "sysutils/Console.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

namespace mivo { namespace logging { namespace impl {

namespace {

// The SGR sequence for the event's level, or empty when the line stays plain.
std::string colourFor(const LevelOpcodes& opcodes, const LogEvent& event, std::FILE* stream) {
    // Null stands for a stream that is neither std::cout nor std::cerr and so cannot be tested for
    // a terminal.
    if (stream == nullptr || !sys::isTerminal(stream))
        return std::string();
    const auto level = static_cast<std::uint32_t>(event.level);
    // The unsigned cast lets one comparison guard the array index on both sides: -1 becomes
    // 4294967295 and is refused like 6.
    if (level >= 6 || opcodes[level].second == 0xFFFF)
        return std::string();
    return sys::terminalAttributeSequence(
        applyOpcode(opcodes[level], sys::terminalDefaultAttributes));
}

void writeWithColour(const LevelOpcodes& opcodes, const LogEvent& event, std::ostream& stream) {
    // A std::ostream does not reveal its file, so the stream's address selects the C stream to
    // test.
    std::FILE* cStream = &stream == &std::cout ? stdout : &stream == &std::cerr ? stderr : nullptr;
    const std::string colour = colourFor(opcodes, event, cStream);
    stream.write(colour.data(), static_cast<std::streamsize>(colour.size()));
    stream.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
    // Reset only after a colour was set, so plain output gets no escape bytes and the colour does
    // not run into later text.
    if (!colour.empty())
        stream << sys::terminalResetSequence();
}

void writeWithColour(const LevelOpcodes& opcodes, const LogEvent& event, std::FILE* stream) {
    const std::string colour = colourFor(opcodes, event, stream);
    // The text is an argument, not the format, so percent signs in a message are printed as they
    // are.
    std::fprintf(stream, "%s%s%s", colour.c_str(), event.text.c_str(),
                 colour.empty() ? "" : sys::terminalResetSequence());
}

void writeToCStream(const boost::optional<LevelOpcodes>& opcodes, const LogEvent& event,
                    std::FILE* stream) {
    if (opcodes)
        writeWithColour(*opcodes, event, stream);
    else
        std::fprintf(stream, "%s", event.text.c_str());
    // Flushed while the caller still holds the console lock, so buffered records do not wait for
    // later output.
    std::fflush(stream);
}

} // namespace

// The mutex is borrowed: it must not be null and must outlive the sink, since write() locks it.
ConsoleSink::ConsoleSink(boost::mutex* consoleMutex, const boost::property_tree::ptree& element)
    : consoleMutex_(consoleMutex) {
    // While opcodes_ remains unset, write() takes the plain path.
    read_formatter(element, opcodes_);
}

void ConsoleSink::write(const LogEvent& event) {
    // Held until after the flush, so sinks sharing this mutex cannot mix their text or colour
    // sequences.
    boost::mutex::scoped_lock lock(*consoleMutex_);
    std::ostream& stream = event.level < Level::WARN ? std::cout : std::cerr;
    if (opcodes_)
        writeWithColour(*opcodes_, event, stream);
    else
        stream.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
    stream.flush();
}

StdOutSink::StdOutSink(boost::mutex* consoleMutex, const boost::property_tree::ptree& element)
    : consoleMutex_(consoleMutex) {
    read_formatter(element, opcodes_);
}

void StdOutSink::write(const LogEvent& event) {
    boost::mutex::scoped_lock lock(*consoleMutex_);
    writeToCStream(opcodes_, event, stdout);
}

StdErrSink::StdErrSink(boost::mutex* consoleMutex, const boost::property_tree::ptree& element)
    : consoleMutex_(consoleMutex) {
    read_formatter(element, opcodes_);
}

void StdErrSink::write(const LogEvent& event) {
    boost::mutex::scoped_lock lock(*consoleMutex_);
    writeToCStream(opcodes_, event, stderr);
}

// Takes no configuration element, so there is no colour; the mutex pointer is stored but not
// dereferenced.
DebugOutputSink::DebugOutputSink(boost::mutex* consoleMutex) : consoleMutex_(consoleMutex) {}

void DebugOutputSink::write(const LogEvent& event) {
    sys::writeDebugOutput(event.text.c_str());
}

}}} // namespace mivo::logging::impl
