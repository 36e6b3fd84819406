// Process and thread ids as they appear in log lines and file names.
#pragma once

#include <cstdint>

namespace mivo { namespace sys {

std::uint32_t currentProcessId();
std::uint32_t currentThreadId();

}} // namespace mivo::sys
