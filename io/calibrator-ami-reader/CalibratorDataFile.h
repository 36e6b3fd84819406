// The envelope of "Calibrator.ami": a 12-byte header (file version, a word nobody reads,
// the blob length) and the blob that holds the serialized calibration organizer.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <fstream>
#include <vector>

namespace mivo { namespace io {

class CCalibratorDataFile {
public:
    virtual ~CCalibratorDataFile() = default;

    // False, with an INFO line saying why, when nothing is at the path, it is not a regular
    // file or it cannot be opened; otherwise reads the file version.
    bool Open(const boost::filesystem::path& path);
    // The blob; a length beyond the end of the file raises the stream's out-of-bounds error.
    bool ReadBlob(std::vector<unsigned char>& bytes);

    std::uint32_t GetVersion() const { return version_; }

private:
    // Up to four bytes of a little-endian word; missing bytes at the end of the file are 0.
    std::uint32_t readWord();

    std::ifstream file_;
    bool opened_ = false;
    std::uint32_t secondWord_ = 0;
    boost::filesystem::path path_;
    std::uint32_t version_ = 0;
};

}} // namespace mivo::io
