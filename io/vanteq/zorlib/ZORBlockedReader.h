// Read-only random access to one raw file of an analysis. Every block parser
// reads through it; it knows the file's size and refuses every read, seek or
// walk step that would leave the file, and it walks the top-level blocks. Where the
// system maps the file, its bytes are also offered in place.
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "logger/Logger.h"
#include "sysutils/MappedFile.h"

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace io {

// The main-file path for a user-supplied analysis path: a directory gets "analysis.zor" appended.
boost::filesystem::path checkAndGetZorPath(const boost::filesystem::path& p);

// Raises VanteqFileNotFoundError unless p names an existing regular file.
void checkIfZorExists(const boost::filesystem::path& p);

class ZORBlockedReader {
public:
    explicit ZORBlockedReader(const boost::filesystem::path& p);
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

    // Test seam: whether readers opened afterwards map their file (by default they do).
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
    void advance() { position_ += lastEntrySize_; lastEntrySize_ = 0; }

    uint64_t fileSize() const { return fileSize_; }
    const boost::filesystem::path& path() const { return path_; }

private:
    mivo::logging::Logger logger_;  // "mivo.io.vanteq.zorblockedreader"
    boost::filesystem::path path_;
    std::ifstream stream_;
    uint64_t fileSize_ = 0;
    uint64_t streamPos_ = 0;
    uint64_t position_ = 0;
    uint64_t lastEntrySize_ = 0;

    // Parsers read a few bytes at a time and move back and forth within blocks; a seek of the file
    // stream would drop its buffer every time. Small reads of a file that is not mapped are served from a
    // window of the file instead.
    static constexpr uint64_t READ_WINDOW_SIZE = 64 * 1024;
    void readFromFile(uint64_t offset, char* dst, uint64_t n);
    std::vector<char> window_;
    uint64_t windowStart_ = 0;
    // Null where the file could not be mapped; reads then go through the stream.
    std::unique_ptr<sys::MappedFile> map_;
};

}} // namespace mivo::io
