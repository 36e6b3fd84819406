// Small helpers the benchmarks share: the last error text of the C interface, and the
// integer settings they read from the environment.
#pragma once

#include "io/vanteq-c/vanteq.h"

#include <cstdlib>
#include <string>

namespace mivo { namespace bench {

// The calling thread's last error of the C interface, cut to 1 KiB.
inline std::string lastError() {
    char buffer[1024];
    vanteq_get_last_error_string(buffer, sizeof buffer);
    return buffer;
}

// The integer in the environment variable, or fallback when it is unset.
inline long integerFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

}} // namespace mivo::bench
