// Read-only random access to one raw file of an analysis, the path rules that
// locate the main file, and the walk over the top-level blocks.
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/ZORFileNames.h"
#include "io/vanteq/zorlib/ZORResource.h"
#include "logger/LogRecord.h"

#include <boost/filesystem/operations.hpp>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>

namespace fs = boost::filesystem;

namespace mivo { namespace io {

namespace {

constexpr uint64_t CONTAINER_ENTRY_HEAD_SIZE = 24;  // resource header, entrySize, the entry's own head
constexpr uint64_t ENTRY_HEAD_END = 12;             // resource header and entrySize: all a walk step reads

std::atomic<bool> mapFiles{true};

uint16_t u16At(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32At(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

fs::path checkAndGetZorPath(const fs::path& p) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (!fs::exists(status))
        MIVO_THROW(VanteqFileNotFoundError("Specified ZOR path '" + p.string() + "' doesn't exist."));
    if (fs::is_directory(status)) {
        const fs::path main = p / ZOR_MAIN_FILE_NAME;
        checkIfZorExists(main);
        return main;
    }
    checkIfZorExists(p);
    return p;
}

void checkIfZorExists(const fs::path& p) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (!fs::exists(status))
        MIVO_THROW(VanteqFileNotFoundError("Specified ZOR file '" + p.string() + "' doesn't exist."));
    if (!fs::is_regular_file(status))
        MIVO_THROW(VanteqFileNotFoundError("'" + p.string() +
                                           "' is not a regular file (expecting name of analysis.zor)."));
}

ZORBlockedReader::ZORBlockedReader(const fs::path& p, Access access)
    : logger_(logging::Logger::getLogger("mivo.io.vanteq.zorblockedreader")), path_(checkAndGetZorPath(p)),
      file_(path_), sparse_(access == Access::sparse) {
    if (!file_.isOpen()) MIVO_THROW(VanteqCannotOpenFileError("Can't open file: " + path_.string()));
    if (!file_.size(fileSize_)) readError();
    if (access == Access::mapped && mapFiles && fileSize_ > 0) {
        map_.reset(new sys::MappedFile(path_));
        // A file that changed size between the two opens is read through windows only.
        if (!map_->mapped() || map_->size() != fileSize_)
            map_.reset();
    }
}

bool ZORBlockedReader::setFileMappingForTests(bool map) { return mapFiles.exchange(map); }

void ZORBlockedReader::read(char* dst, uint64_t n) {
    const bool inWalkedBlock = streamPos_ >= position_ && streamPos_ < entryEnd();
    readWindowed(dst, n, inWalkedBlock ? entryEnd() : fileSize_);
}

void ZORBlockedReader::readWindowed(char* dst, uint64_t n, uint64_t neededEnd) {
    if (n == 0) return;
    if (n > fileSize_ - streamPos_) readError();
    furthestRead_ = std::max(furthestRead_, streamPos_ + n);
    if (map_) {
        std::memcpy(dst, map_->data() + streamPos_, static_cast<size_t>(n));
        streamPos_ += n;
        return;
    }
    const bool inWindow = streamPos_ >= windowStart_ && streamPos_ - windowStart_ <= windowSize_ &&
                          n <= windowSize_ - (streamPos_ - windowStart_);
    if (!inWindow) {
        if (n >= READ_WINDOW_SIZE) {
            // Bulk data (profile arrays) goes straight to the caller's buffer.
            readFromFile(streamPos_, dst, n);
            streamPos_ += n;
            return;
        }
        uint64_t end = std::min(fileSize_, streamPos_ + READ_WINDOW_SIZE);
        if (sparse_ && lastPassedOverSize_ >= READ_WINDOW_SIZE) {
            // Both ends lie within the file, so the rounding cannot overflow.
            const uint64_t wanted = std::max(streamPos_ + n, std::min(neededEnd, fileSize_));
            end = std::min(end, (wanted + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE);
        }
        if (!window_) window_.reset(new char[READ_WINDOW_SIZE]);
        readFromFile(streamPos_, window_.get(), end - streamPos_);
        windowStart_ = streamPos_;
        windowSize_ = end - streamPos_;
    }
    std::memcpy(dst, window_.get() + (streamPos_ - windowStart_), static_cast<size_t>(n));
    streamPos_ += n;
}

void ZORBlockedReader::readFromFile(uint64_t offset, char* dst, uint64_t n) {
    if (!file_.readAt(offset, dst, n)) {
        // The window's bytes are unknown after a failed read.
        windowSize_ = 0;
        readError();
    }
    bytesFetched_ += n;
}

void ZORBlockedReader::seek(uint64_t offset) {
    if (offset > fileSize_) readError();
    // Only the position moves; the next read fetches from the window or refills it.
    streamPos_ = offset;
}

void ZORBlockedReader::skip(int64_t n) {
    if (n < 0) {
        const uint64_t back = static_cast<uint64_t>(-(n + 1)) + 1;
        if (back > streamPos_) readError();
        seek(streamPos_ - back);
    } else {
        if (static_cast<uint64_t>(n) > fileSize_ - streamPos_) readError();
        seek(streamPos_ + static_cast<uint64_t>(n));
    }
}

void ZORBlockedReader::readError() const {
    MIVO_THROW(VanteqFileFormatError("Error reading ZOR files."));
}

void ZORBlockedReader::formatError(const std::string& detail) const {
    MIVO_THROW(VanteqFileFormatError("Error reading ZOR files. " + detail));
}

void ZORBlockedReader::advance() {
    if (furthestRead_ <= position_ + ENTRY_HEAD_END)
        lastPassedOverSize_ = lastEntrySize_;
    position_ += lastEntrySize_;
    lastEntrySize_ = 0;
}

uint64_t ZORBlockedReader::nextResource() {
    for (;;) {
        seek(position_);
        furthestRead_ = 0;
        logging::LogRecord(logger_, logging::Level::TRACE) << "We're now at position 0x" << std::hex << position_;
        if (position_ == fileSize_) return 0;

        // A window limited to pages ends with the head's page: the walker may pass over the block.
        unsigned char head[8];
        readWindowed(reinterpret_cast<char*>(head), sizeof head, position_ + ENTRY_HEAD_END);
        const uint32_t size = u32At(head);
        const uint16_t type = u16At(head + 4);
        logging::LogRecord(logger_, logging::Level::TRACE) << "Resource type = 0x" << std::hex << type;

        if (type == MIVO::io::ZOR::RESTYPE_END_OF_CONTAINER) return 0;

        if (type != MIVO::io::ZOR::FILE_CONTAINER_INDEX_ENTRY) {
            // A size below the header would never advance the walk. The messages are built only on
            // failure: the walk runs once per block.
            if (size < MIVO::io::ZOR::RESOURCE_HEADER_SIZE) {
                std::ostringstream where;
                where << "Block of type " << type << " at offset " << position_ << " has size " << size
                      << ", below its 8-byte header.";
                formatError(where.str());
            }
            // A block that the file does not back is a truncated file: the plain read error.
            if (size > fileSize_ - position_) readError();
            skip(-8);
            lastEntrySize_ = size;
            return size;
        }

        unsigned char sizeField[4];
        readWindowed(reinterpret_cast<char*>(sizeField), sizeof sizeField, position_ + ENTRY_HEAD_END);
        const uint32_t entrySize = u32At(sizeField);
        lastEntrySize_ = entrySize;
        if (entrySize < CONTAINER_ENTRY_HEAD_SIZE || entrySize > fileSize_ - position_) readError();
        if (entrySize == CONTAINER_ENTRY_HEAD_SIZE) {
            // Ending the walk here would silently drop every entry after this one.
            logging::LogRecord(logger_, logging::Level::WARN)
                << "ZOR: skipping container entry without data at offset " << position_ << ".";
            advance();
            continue;
        }
        return entrySize - CONTAINER_ENTRY_HEAD_SIZE;
    }
}

}} // namespace mivo::io
