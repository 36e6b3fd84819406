// POSIX file mapping: the file is opened, sized and mapped shared and read-only; the
// descriptor is closed at once, the mapping keeps the file's pages reachable.
#include "sysutils/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace mivo { namespace sys {

MappedFile::MappedFile(const boost::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= std::numeric_limits<std::size_t>::max()) {
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            data_ = static_cast<const unsigned char*>(view);
            size_ = size;
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr)
        ::munmap(const_cast<unsigned char*>(data_), static_cast<std::size_t>(size_));
}

}} // namespace mivo::sys
