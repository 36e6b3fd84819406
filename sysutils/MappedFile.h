// A read-only view of a whole file in memory, for readers that hand file bytes to their
// callers in one copy. Mapping is an offer, not a promise: where the system cannot map
// the file the view is empty and the reader falls back to reading the file.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>

namespace mivo { namespace sys {

// The file's bytes as they were when it was mapped. The file must not shrink while it
// is mapped: bytes cut off by another program could no longer be read.
class MappedFile {
public:
    // An empty view when the file cannot be opened or mapped, or is empty.
    explicit MappedFile(const boost::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool mapped() const { return data_ != nullptr; }
    const unsigned char* data() const { return data_; }
    std::uint64_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    std::uint64_t size_ = 0;
};

}} // namespace mivo::sys
