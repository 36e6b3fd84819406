// The call stack of the throwing thread, captured where an error is raised and
// carried with the exception so that the log of a failure shows where it came from.
#pragma once

#include <boost/exception/error_info.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace diag {

// Captures the stack of the calling thread when constructed. Capturing only records
// instruction addresses; symbols, lines and modules are resolved the first time the
// frame texts are asked for, so a throw that nobody prints stays cheap.
class StackTrace {
public:
    // Never throws: when the stack cannot be captured the trace is empty and
    // captured() is false, so the error being raised is never replaced by this one.
    StackTrace() noexcept;

    // True when at least one frame was recorded.
    bool captured() const noexcept { return static_cast<bool>(impl_); }

    // One text per frame, innermost (this constructor) first:
    // "<pc>: <symbol> at line <n> in <source file> in <module>".
    const std::vector<std::string>& frames() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

struct StackTraceTag {};
typedef boost::error_info<StackTraceTag, StackTrace> StackTraceInfo;

// The frame texts in order, each followed by a line feed; empty for an empty trace.
// Boost.Exception finds it for the diagnostic text of an attached trace.
std::string to_string(const StackTrace& trace);

// The text of one frame from its parts; "???" stands for a missing line, file or module.
std::string formatFrame(const void* pc, const std::string& symbol, unsigned line,
                        const std::string& file, const std::string& module);

}} // namespace mivo::diag
