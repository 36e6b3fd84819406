// The bit-level coder of the VLI2 compressor: differences of 32-bit values as a unary
// class prefix plus the offset within the class, single zeros in one bit and long runs of
// zeros as a count.
#pragma once

#include "io/vanteq/compression/BitStream.h"
#include "io/vanteq/compression/SpecialZeroTable.h"

#include <cstdint>
#include <vector>

namespace mivo { namespace compression {

// The writing half every VLI coder shares: bits gathered into big-endian words.
class CVLIEncoder {
public:
    virtual ~CVLIEncoder() = default;

protected:
    BitWriter writer_;
};

// Encodes and decodes a VLI2 code stream (the table-length word, the table, the codes and
// the end code) with the class table it was built with. The decoder reads the stored
// table's length to skip it but codes with its own table.
class VariableCoder2 : public CVLIEncoder {
public:
    explicit VariableCoder2(const SpecialZeroTable& table);

    // Writes the code stream of the differences of values[0..count) (the first value is
    // its difference to 0) into out, which has room for the worst case; returns the
    // number of 32-bit words written.
    template <class T>
    std::uint64_t encode(const T* values, std::uint32_t count, std::uint8_t* out);

    // Decodes the stream in reader into exactly count running sums in dst. A stream that
    // yields more or fewer values, uses a prefix the table does not know, or ends before
    // its end code raises std::runtime_error; dst grows only with what is decoded.
    // The fast path decodes most of the stream without checks and leaves the last words and
    // every code it does not handle to the checked one; the checked path decodes alone.
    template <class T>
    void decode(const BitReader& reader, std::uint32_t count, std::vector<T>& dst,
                DecoderPath path = DecoderPath::fast) const;

private:
    void writeZeroRun(std::uint64_t run);

    // Walks the codes from bit pos to the end code, handing each difference to onValue
    // and each run of zero differences to onZeros (both with the position of the code);
    // raises on a prefix the table does not know and on data ending before the end code.
    template <class OnValue, class OnZeros>
    void walk(const BitReader& reader, std::uint64_t pos, OnValue onValue, OnZeros onZeros) const;
    // One code of the walk at pos, which it advances; false at the end code.
    template <class OnValue, class OnZeros>
    bool step(const BitReader& reader, std::uint64_t& pos, OnValue onValue, OnZeros onZeros) const;
    // Raises unless the codes from pos on yield exactly count - produced further values.
    void checkCount(const BitReader& reader, std::uint64_t pos, std::uint64_t produced, std::uint32_t count) const;

    // What a prefix of each length (0 to 32) introduces, flattened from the table so that
    // decoding one code costs one lookup.
    enum class Code : std::uint8_t { invalid, zero, value, raw, zeroRun, end };
    struct PrefixEntry {
        Code code = Code::invalid;
        std::uint8_t width = 0;
        std::uint32_t base = 0;
    };

public:
    // What the fast loop does with a code whose prefix has this many leading zeros: a
    // difference of `width` bits (a single zero when width is 0), a raw difference, a run
    // of zeros, or stop and leave the code to the checked walk. `length` is the whole code's.
    struct FastEntry {
        enum Kind : std::uint8_t { stop, value, raw, zeroRun } kind = stop;
        std::uint8_t length = 0;
        std::uint8_t width = 0;
        std::uint32_t base = 0;
    };

private:
    FastEntry fast_[64];
    // The lengths of the difference codes the fast loop looks up whole, five bits per
    // prefix (0: not one of them), and the differences indexed by those codes.
    std::uint64_t fastLengths_ = 0;
    std::vector<std::uint32_t> fastDifferences_;

    SpecialZeroTable table_;
    std::vector<std::uint8_t> storedTable_;
    bool singleBitZero_; // class 0 is the one-bit prefix of width 0
    PrefixEntry prefixes_[33];
};

}} // namespace mivo::compression
