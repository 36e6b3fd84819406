// What several programs working on the same files need of the system: an advisory lock
// that leaves no file of its own behind, and files created only when they are new.
// The cache life cycle serialises its generations across processes with these.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <string>

namespace mivo { namespace sys {

// An exclusive advisory lock of a file or directory that exists anyway, opened read-only
// (so no write permission is needed and nothing is created). Every holder of another
// open of the same file is excluded, in this process too. Released by the destructor,
// and by the system when the process ends in whatever way.
class AdvisoryLock {
public:
    enum class State {
        held,
        timedOut,    // another holder kept it for the whole wait
        unavailable  // the file cannot be opened or the file system locks nothing
    };

    // Waits at most `wait` for the lock.
    AdvisoryLock(const boost::filesystem::path& path, std::chrono::milliseconds wait);
    ~AdvisoryLock();
    AdvisoryLock(const AdvisoryLock&) = delete;
    AdvisoryLock& operator=(const AdvisoryLock&) = delete;

    State state() const { return state_; }
    // The system's text of the failure that made the lock unavailable.
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    State state_ = State::unavailable;
    std::string reason_;
};

// Creates an empty file with the permissions (before the umask) when nothing, not even a
// link, exists under the name. False with the system's error otherwise (file_exists
// when something is there).
bool createNewFile(const boost::filesystem::path& path, unsigned permissions, boost::system::error_code& ec);

}} // namespace mivo::sys
