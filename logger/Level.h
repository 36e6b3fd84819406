// The six severity levels of log records, shared by loggers, sinks and the
// configuration.
#pragma once

#include <cstdint>

namespace mivo { namespace logging {

struct Level {
    // Held in 32 bits so that any ordinal a caller passes can be checked and
    // reported; only 0 to 5 are levels.
    enum type : std::int32_t { TRACE = 0, DEBUG = 1, INFO = 2, WARN = 3, ERROR = 4, FATAL = 5 };
};

}} // namespace mivo::logging
