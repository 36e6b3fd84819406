// Most-significant-bit-first bit streams stored as big-endian 32-bit words: the shared
// carrier of the VLC and VLI2 code streams, for writing into a buffer reserved for the
// worst case and for reading a byte range that knows where it ends.
#pragma once

#include "io/vanteq/compression/CompressorBase.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace compression {

// Gathers bits in an accumulator and stores them a word at a time. The caller reserves
// room for every word it will write; the writer never checks for space.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out = nullptr) : out_(out) {}

    void reset(std::uint8_t* out) {
        out_ = out;
        acc_ = 0;
        pending_ = 0;
        words_ = 0;
        bits_ = 0;
    }

    // Appends the low n bits of value (n from 1 to 32; value must fit in n bits).
    void put(std::uint32_t value, unsigned n) {
        acc_ = (acc_ << n) | value;
        pending_ += n;
        bits_ += n;
        if (pending_ >= 32) {
            pending_ -= 32;
            storeWord(static_cast<std::uint32_t>(acc_ >> pending_));
            acc_ &= (std::uint64_t(1) << pending_) - 1;
        }
    }

    // Stores the last partial word, padded with zero bits.
    void flush() {
        if (pending_ > 0) {
            storeWord(static_cast<std::uint32_t>(acc_ << (32 - pending_)));
            acc_ = 0;
            pending_ = 0;
        }
    }

    std::uint64_t bitsWritten() const { return bits_; }
    std::uint64_t wordsWritten() const { return words_; }

private:
    void storeWord(std::uint32_t word) {
        const std::uint32_t big = boost::endian::native_to_big(word);
        std::memcpy(out_ + 4 * words_, &big, 4);
        ++words_;
    }

    std::uint8_t* out_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
    std::uint64_t words_ = 0;
    std::uint64_t bits_ = 0;
};

// Random access to the bits of a byte range; bytes past its end read as zero, so a peek
// near the end never touches memory outside the range. Callers compare positions against
// bits() to know whether a code lies inside the data.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t bytes) : data_(data), bytes_(bytes) {}

    std::uint64_t bits() const { return std::uint64_t(bytes_) * 8; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return bytes_; }

    // The 32 bits starting at bit position pos, most significant first.
    std::uint32_t peek32(std::uint64_t pos) const {
        const std::uint64_t byte = pos >> 3;
        const unsigned shift = static_cast<unsigned>(pos & 7);
        std::uint64_t window;
        if (byte + 8 <= bytes_) {
            std::memcpy(&window, data_ + byte, 8);
            window = boost::endian::big_to_native(window);
        } else {
            window = 0;
            for (std::uint64_t i = 0; i < 8; ++i)
                window = (window << 8) | (byte + i < bytes_ ? data_[byte + i] : 0u);
        }
        return static_cast<std::uint32_t>((window << shift) >> 32);
    }

private:
    const std::uint8_t* data_;
    std::size_t bytes_;
};

// The eight bytes at p as one big-endian word; the caller has checked that they are there.
inline std::uint64_t loadBig64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return boost::endian::big_to_native(v);
}

// Where a fast decoding loop stands: the next code's bit position, the values written and
// the running value; the checked decoder goes on from there.
struct DecodeCursor {
    std::uint64_t pos = 0;
    std::uint64_t produced = 0;
    std::uint32_t running = 0;
};

// A load at a bit position shows at least this many of the stream's bits.
const unsigned kWindowBits = 57;

// The 64 bits from bit position pos on, most significant first, for the fast loops; the
// caller has checked that the eight bytes from pos's byte are there. The lowest bit is set:
// it keeps the word from ever being zero, and the codes taken from the top never reach it.
inline std::uint64_t loadWindow(const std::uint8_t* data, std::uint64_t pos) {
    return (loadBig64(data + (pos >> 3)) << (pos & 7)) | 1u;
}

// The fast decoders' kernels are compiled twice, for the baseline and for processors with
// lzcnt and the bmi shifts, whose one-cycle leading-zero count is most of a code's cost.
// Every processor with bmi and bmi2 has lzcnt, which not every compiler can ask for.
#define MIVO_FAST_BIT_SCAN __attribute__((target("bmi,bmi2,lzcnt")))
inline bool hasFastBitScan() {
    static const bool supported = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return supported;
}

// Whether a decoder path takes the kernels compiled for bmi and lzcnt.
inline bool useFastBitScan(DecoderPath path) { return path == DecoderPath::fast && hasFastBitScan(); }

// Reads a little-endian 32-bit value; the caller has checked that four bytes are there.
inline std::uint32_t loadLittle32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return boost::endian::little_to_native(v);
}

inline void storeLittle32(std::uint8_t* p, std::uint32_t v) {
    v = boost::endian::native_to_little(v);
    std::memcpy(p, &v, 4);
}

// The 8-byte head both VLC and VLI2 data begin with: magic, then the count of values.
const std::uint64_t kCodeStreamHeadBytes = 8;

// Makes out hold the head and the codes of count values at up to 8 bytes each (no code is
// longer), and writes the head; the buffer only grows, so repeated calls reuse it.
inline void startCodeStream(std::vector<std::uint8_t>& out, std::uint32_t magic, std::uint32_t count) {
    const std::uint64_t reserve = std::max<std::uint64_t>(8 * std::uint64_t(count) + kCodeStreamHeadBytes, 4096);
    if (out.size() < reserve)
        out.resize(reserve);
    storeLittle32(out.data(), magic);
    storeLittle32(out.data() + 4, count);
}

}} // namespace mivo::compression
