// A file opened for reading at explicit offsets, one system call per read and no buffer
// of its own: a reader that keeps its own window of the file fetches exactly the bytes it
// asks for, and the system reads the pages of those bytes and what its own read-ahead adds.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>

namespace mivo { namespace sys {

class ReadOnlyFile {
public:
    // Not open when the file cannot be opened for reading.
    explicit ReadOnlyFile(const boost::filesystem::path& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file's size now; false when it cannot be told.
    bool size(std::uint64_t& bytes) const;
    // Reads exactly n bytes at offset; false on a failure or when the file ends before them.
    bool readAt(std::uint64_t offset, void* dst, std::uint64_t n) const;

private:
    int fd_ = -1;
};

}} // namespace mivo::sys
