// POSIX positional reads: pread, resumed after interruptions and partial reads.
#include "sysutils/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace mivo { namespace sys {

// One descriptor is held from construction to destruction, and a failed open leaves it negative,
// so that later calls return false. Each read passes its own offset to pread, which does not move
// the descriptor's file position, so no read depends on an earlier one.
ReadOnlyFile::ReadOnlyFile(const boost::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool ReadOnlyFile::size(std::uint64_t& bytes) const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0)
        return false;
    bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool ReadOnlyFile::readAt(std::uint64_t offset, void* dst, std::uint64_t n) const {
    if (fd_ < 0)
        return false;
    char* out = static_cast<char*>(dst);
    constexpr std::uint64_t maxChunk = 1u << 30;  // what one call of every system reads at most
    while (n > 0) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return false;
        const ssize_t got = ::pread(fd_, out, static_cast<size_t>(n < maxChunk ? n : maxChunk),
                                    static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the file ended before n bytes had arrived. Bytes from earlier rounds are
        // then already in dst, so a caller must not take it as unchanged.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}} // namespace mivo::sys
