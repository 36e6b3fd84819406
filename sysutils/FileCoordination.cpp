// Linux forms of the advisory lock (flock on a read-only descriptor, which needs no write
// permission, unlike record locks, and is not dropped when another descriptor of the same
// file closes) and of exclusive file creation (O_EXCL with O_NOFOLLOW).
#include "sysutils/FileCoordination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace mivo { namespace sys {

namespace {

std::string systemText(int code) {
    return boost::system::error_code(code, boost::system::system_category()).message();
}

} // namespace

AdvisoryLock::AdvisoryLock(const boost::filesystem::path& path, std::chrono::milliseconds wait) {
    // Non-blocking, so that a FIFO under the name cannot stall the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        reason_ = systemText(errno);
        return;
    }
    // Polled rather than blocking, so that the wait has a bound and no signal is needed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = State::held;
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            reason_ = systemText(error);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            state_ = State::timedOut;
            break;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    ::close(fd_);
    fd_ = -1;
}

AdvisoryLock::~AdvisoryLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool createNewFile(const boost::filesystem::path& path, unsigned permissions, boost::system::error_code& ec) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          static_cast<mode_t>(permissions));
    if (fd < 0) {
        ec.assign(errno, boost::system::system_category());
        return false;
    }
    ::close(fd);
    ec.clear();
    return true;
}

}} // namespace mivo::sys
