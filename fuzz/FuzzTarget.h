// What every fuzz target shares: the libFuzzer entry point each one defines, and
// the scratch directory where targets whose parsers read files put the input.
// The same entry points are linked by the replay driver of the regression corpora.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace mivo { namespace fuzz {

// A directory of this process, removed at exit.
const boost::filesystem::path& scratchDirectory();

// Replaces the file's contents with the bytes.
void writeScratchFile(const boost::filesystem::path& file, const std::uint8_t* data, std::size_t size);

// A defined error of the parser, which ends the input quietly; with MIVO_FUZZ_VERBOSE set
// it is printed, to see how far a seed gets.
void rejected(const std::exception& e);

// Reads the input front to back; past its end every field is zero, so any input is usable.
class InputSplitter {
public:
    InputSplitter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && pos_ < size_; ++i)
            v |= static_cast<std::uint32_t>(data_[pos_++]) << (8 * i);
        return v;
    }
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The next n bytes, fewer at the end of the input.
    std::string take(std::uint64_t n) {
        const std::uint64_t left = size_ - pos_;
        const std::size_t k = static_cast<std::size_t>(n < left ? n : left);
        std::string out(reinterpret_cast<const char*>(data_ + pos_), k);
        pos_ += k;
        return out;
    }
    std::string rest() { return take(size_ - pos_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}} // namespace mivo::fuzz
