// Functions that the host program exports for this library to find (for example
// the logger configuration hooks), looked up in the main program by name.
#pragma once

namespace mivo { namespace sys {

// Address of the named function exported by the main program (C linkage,
// linked with -rdynamic), or null when it exports none by that name.
void* findHostExport(const char* name);

}} // namespace mivo::sys
