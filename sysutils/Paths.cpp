// Linux forms of the executable and user-directory lookups: /proc/self/exe,
// $HOME with the password database behind it, and the XDG data directory.
#include "sysutils/Paths.h"

#include "diagnostics/ThrowHelpers.h"
#include "sysutils/Environment.h"

#include <boost/system/system_error.hpp>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace mivo { namespace sys {

namespace {

// Each public lookup here returns a path or throws a system_error that carries a fixed text and
// its throw location. The executable's path is the target of a symbolic link; the home directory
// comes from the environment first and the password database second; the data directory comes from
// the environment or is built on the home lookup. The two system helpers only return false and set
// an errno value, which their callers turn into the exception.
[[noreturn]] void systemFailure(int code, const char* what) {
    MIVO_THROW_LOCATED(boost::system::system_error(
        boost::system::error_code(code, boost::system::system_category()), what));
}

// Reads a symbolic link whose target may be longer than any first guess.
bool readLink(const char* link, std::string& target, int& error) {
    std::vector<char> buffer(260);
    for (;;) {
        const ssize_t n = ::readlink(link, buffer.data(), buffer.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        // readlink neither reports truncation nor adds a terminator, so a result that fills the
        // buffer may be cut short: a target of exactly 260 bytes is read again with 520.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool homeFromPasswordDatabase(std::string& home, int& error) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means that the entry did not fit. The doubling ends at 1 MiB, so a start of 16384
        // grows six times at most before ERANGE becomes the reported error.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
            // A user without an entry gives rc 0 and a null result, so ENOENT stands in for the
            // missing code.
            error = rc != 0 ? rc : ENOENT;
            return false;
        }
        home = found->pw_dir;
        return true;
    }
}

} // namespace

fs::path executablePath() {
    std::string target;
    int error = 0;
    if (!readLink("/proc/self/exe", target, error) || target.empty())
        systemFailure(error != 0 ? error : ENOENT, "Executable path could not be determined");
    return fs::path(target);
}

fs::path userHome() {
    const boost::optional<std::string> home = getEnvironmentVariable("HOME");
    if (home && !home->empty())
        return fs::path(*home);
    std::string fromDatabase;
    int error = 0;
    if (!homeFromPasswordDatabase(fromDatabase, error))
        systemFailure(error, "User home directory could not be determined");
    return fs::path(fromDatabase);
}

fs::path userDataHome() {
    const boost::optional<std::string> data = getEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (data && !data->empty() && (*data)[0] == '/')
        return fs::path(*data);
    try {
        return userHome() / ".local" / "share";
    } catch (const boost::system::system_error& e) {
        systemFailure(e.code().value(), "User data home directory could not be determined");
    }
}

}} // namespace mivo::sys
