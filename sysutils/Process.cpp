// getpid and the kernel thread id (gettid), both fit in 32 bits on Linux.
#include "sysutils/Process.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace mivo { namespace sys {

std::uint32_t currentProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

std::uint32_t currentThreadId() {
    // The id never changes for a thread, so it is asked of the kernel once.
    static thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return id;
}

}} // namespace mivo::sys
