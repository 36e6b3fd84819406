// Read-only random access to one raw file of an analysis. Every block parser
// reads through it; it knows the file's size and refuses every read, seek or
// walk step that would leave the file, and it walks the top-level blocks. Where the
// system maps the file, its bytes are also offered in place.
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "logger/Logger.h"
#include "sysutils/MappedFile.h"
#include "sysutils/ReadOnlyFile.h"

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>
#include <string>

namespace mivo { namespace io {

// The main-file path for a user-supplied analysis path: a directory gets "analysis.zor" appended.
boost::filesystem::path checkAndGetZorPath(const boost::filesystem::path& p);

// Raises VanteqFileNotFoundError unless p names an existing regular file.
void checkIfZorExists(const boost::filesystem::path& p);

class ZORBlockedReader {
public:
    enum class Access {
        // The file mapped in memory where the system can: arrays are copied out of it in place.
        mapped,
        // Windows of the file read in turn, the system reading ahead: for walks that parse every block.
        sequential,
        // Windows as for sequential access while the blocks a walk passes over are smaller than a window;
        // after a larger one, windows that end with the page that ends the head or block being read: for
        // walks that pass over most blocks, whose heads alone are then read from the disk.
        sparse
    };
    // Neither sequential nor sparse access maps the file: the process holds no more of it than one window.

    explicit ZORBlockedReader(const boost::filesystem::path& p, Access access = Access::mapped);
    ZORBlockedReader(const ZORBlockedReader&) = delete;
    ZORBlockedReader& operator=(const ZORBlockedReader&) = delete;

    // Reads exactly n bytes at the stream position; a read past the end of the file is the read error.
    void read(char* dst, uint64_t n);
    // Moves the stream to an absolute offset, at most the end of the file.
    void seek(uint64_t offset);
    // Moves the stream by n bytes, staying within the file.
    void skip(int64_t n);
    // The stream position.
    uint64_t tell() const { return streamPos_; }

    // The n bytes at offset in place, when the file is mapped and they lie inside it;
    // otherwise null, and the bytes have to be read. The stream position does not move.
    const unsigned char* view(uint64_t offset, uint64_t n) const {
        if (!map_ || offset > fileSize_ || n > fileSize_ - offset)
            return nullptr;
        return map_->data() + offset;
    }
    bool mapped() const { return map_ != nullptr; }

    // Test seam: whether readers opened afterwards for mapped access map their file (by default they do).
    // Returns the setting it replaces.
    static bool setFileMappingForTests(bool map);

    // "Error reading ZOR files."
    [[noreturn]] void readError() const;
    // The read error with the offending value and offset appended, for failed bounds checks.
    [[noreturn]] void formatError(const std::string& detail) const;

    // One step of a walk over the top-level blocks: 0 at the end of the walk (an end-of-container
    // block, or the exact end of the file); otherwise the size of the block (the stream at its first
    // byte) or, for a container entry, the size of its contained data (the stream at the entry body,
    // offset 12). Container entries without data are passed over with a warning.
    uint64_t nextResource();

    // The walk's state: the offset of the block or entry found by the last nextResource, and its length.
    uint64_t position() const { return position_; }
    uint64_t lastEntrySize() const { return lastEntrySize_; }
    // The end of the block or entry found by the last nextResource.
    uint64_t entryEnd() const { return position_ + lastEntrySize_; }
    // Moves the walk past the block or entry found by the last nextResource.
    void advance();

    uint64_t fileSize() const { return fileSize_; }
    // The bytes read from the file so far; bytes copied out of the mapping do not count.
    uint64_t bytesFetched() const { return bytesFetched_; }
    const boost::filesystem::path& path() const { return path_; }

private:
    mivo::logging::Logger logger_;  // "mivo.io.vanteq.zorblockedreader"
    boost::filesystem::path path_;
    sys::ReadOnlyFile file_;
    const bool sparse_;
    uint64_t fileSize_ = 0;
    uint64_t streamPos_ = 0;
    uint64_t position_ = 0;
    uint64_t lastEntrySize_ = 0;

    // Parsers read a few bytes at a time and move back and forth within blocks. Small reads of a file
    // that is not mapped are served from a window of the file, filled with one positional read. A window
    // reaches as far as READ_WINDOW_SIZE; with sparse access, once the walk has passed over a block at
    // least that large, it reaches no further than the page that ends the walk's current block (for a
    // head, the page that ends the head): the system fetches whole pages, and every byte beyond them would
    // be fetched for a block the walker may pass over. While the blocks passed over are smaller, a whole
    // window holds the next heads too, and one read of it costs less than a read per head.
    static constexpr uint64_t READ_WINDOW_SIZE = 64 * 1024;
    static constexpr uint64_t PAGE_SIZE = 4096;
    uint64_t furthestRead_ = 0;       // the end of the furthest read since the last walk step
    // The last block of the walk read no further than its head. Before the first one the walk reads only
    // what it needs: the blocks at the start of a file are parsed, and the first one passed over tells.
    uint64_t lastPassedOverSize_ = UINT64_MAX;
    // Reads n bytes at the stream position; a window filled for them that is limited to pages reaches
    // the page that holds neededEnd (or that ends the n bytes).
    void readWindowed(char* dst, uint64_t n, uint64_t neededEnd);
    void readFromFile(uint64_t offset, char* dst, uint64_t n);
    std::unique_ptr<char[]> window_;  // READ_WINDOW_SIZE bytes once a window is filled
    uint64_t windowStart_ = 0;
    uint64_t windowSize_ = 0;
    uint64_t bytesFetched_ = 0;
    // Null where the file could not be mapped; reads then go through the stream.
    std::unique_ptr<sys::MappedFile> map_;
};

}} // namespace mivo::io
