// Opening "Calibrator.ami" and reading its blob; the blob length is believed only as far
// as the file backs it.
#include "io/calibrator-ami-reader/CalibratorDataFile.h"

#include "binaryio/BinaryFailure.h"
#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include <sstream>

namespace mivo { namespace io {

namespace {

using logging::Level;
using logging::LogRecord;

// Reads the envelope of the calibration file: Open checks the path and takes the first two header
// words, and ReadBlob continues from that position with the length word and the blob itself. Both
// share one file stream and depend on its position, so ReadBlob belongs after a successful Open.
// Path problems are logged and reported as false, whereas a blob cut short raises an exception.
const logging::Logger& fileLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.io.amiReader");
    return logger;
}

// The path as the file-system library writes it: quoted, with & before every " and &.
std::string quoted(const boost::filesystem::path& path) {
    // Streaming a path adds the quotes and escapes; path.string() would give the bare text.
    std::ostringstream text;
    text << path;
    return text.str();
}

// The memory stream's own error for a read beyond the data, so both ends of a blob fail alike.
[[noreturn]] void beyondTheFile(std::uint64_t count, std::uint64_t size, std::uint64_t offset) {
    MIVO_THROW(binaryio::BinaryFailure(
        (boost::format("Trying to read %1% bytes from buffer of size %2% at offset %3%") % count % size % offset).str(),
        binaryio::make_error_code(binaryio::StreamError::positionOutOfBounds)));
}

} // namespace

bool CCalibratorDataFile::Open(const boost::filesystem::path& path) {
    path_ = path;
    boost::system::error_code ec;
    // The overload with an error code reports failures through ec instead of throwing, so an
    // unreadable path ends in the same false as a missing one.
    const boost::filesystem::file_status status = boost::filesystem::status(path, ec);
    if (ec || !boost::filesystem::exists(status)) {
        LogRecord(fileLogger(), Level::INFO) << "Specified AMI file '" << quoted(path) << "' doesn't exist.";
        return false;
    }
    // A directory exists as well, so it gets past the check above and is turned away here, before
    // an attempt to open it.
    if (!boost::filesystem::is_regular_file(status)) {
        LogRecord(fileLogger(), Level::INFO)
            << "'" << quoted(path) << "' is not a regular file (expecting name of Calibrator.ami).";
        return false;
    }
    file_.open(path.string(), std::ios::binary);
    if (!file_) {
        LogRecord(fileLogger(), Level::INFO) << "'" << quoted(path) << "' couldn't be opened.";
        return false;
    }
    // The two reads must stay in this order, as they move the stream to byte 8, where ReadBlob
    // expects the length.
    version_ = readWord();
    secondWord_ = readWord();
    LogRecord(fileLogger(), Level::DEBUG) << "AMI file version = " << version_;
    opened_ = true;
    return true;
}

std::uint32_t CCalibratorDataFile::readWord() {
    // Zeroed beforehand so that bytes the file lacks count as 0: a file of just the two bytes 02
    // 00 gives the word 2.
    unsigned char bytes[4] = {0, 0, 0, 0};
    file_.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A short read sets eofbit and failbit, which would make later tellg and seekg calls fail.
    // Both are dropped, while badbit stays to mark a real stream error.
    file_.clear(file_.rdstate() & std::ios::badbit);
    // Assembled byte by byte, so the result does not depend on the host's byte order: 01 02 00 00
    // gives 1 + 2 * 256 = 513. Widening each byte before its shift keeps the arithmetic unsigned.
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

bool CCalibratorDataFile::ReadBlob(std::vector<unsigned char>& bytes) {
    const std::uint32_t length = readWord();
    bytes.clear();
    // An empty blob is valid and leaves the vector empty.
    if (length == 0)
        return true;
    // The file size is found by seeking to the end; the position is noted first and restored
    // after, or the blob read would start at the end of the file.
    const std::streamoff at = file_.tellg();
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    file_.seekg(at);
    const std::uint64_t offset = at >= 0 ? static_cast<std::uint64_t>(at) : 0;
    const std::uint64_t size = end >= 0 ? static_cast<std::uint64_t>(end) : 0;
    // Checked before the resize, so a wrong length cannot cause a huge allocation. The test end <
    // at comes before the subtraction, which therefore cannot wrap. In a 100-byte file with the
    // blob at offset 12, a length of 88 fits and 89 raises.
    if (at < 0 || end < at || length > size - offset)
        beyondTheFile(length, size, offset);
    bytes.resize(length);
    file_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    // The size test may have passed and the read still deliver less, so the count actually read is
    // compared too.
    if (static_cast<std::uint64_t>(file_.gcount()) != length)
        beyondTheFile(length, size, offset);
    return true;
}

}} // namespace mivo::io
