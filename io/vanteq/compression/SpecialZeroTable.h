// The class tables of the VLI2 coder: which magnitudes each prefix class codes and with
// how many bits, derived from lists of class widths and prefix lengths.
#pragma once

#include <cstdint>
#include <vector>

namespace mivo { namespace compression {

// Derives base and bounds of each class from its width. With the special-zero flag set,
// class 0 codes exactly the magnitude 0 and class 1 starts at 1; each further class
// starts where the previous one ends; the last class has base 0 and no upper bound (its
// values are stored raw).
class DetermineCodeAndBase {
public:
    // Raises std::logic_error when the two lists differ in length.
    DetermineCodeAndBase(const std::vector<std::uint8_t>& widths,
                         const std::vector<std::uint8_t>& prefixLengths, bool specialZero);

    std::size_t classCount() const { return widths_.size(); }
    unsigned width(std::size_t cls) const { return widths_[cls]; }
    unsigned prefixLength(std::size_t cls) const { return prefixLengths_[cls]; }
    std::uint32_t base(std::size_t cls) const { return bases_[cls]; }
    // Exclusive; 2^32 for the last class.
    std::uint64_t upperBound(std::size_t cls) const { return upperBounds_[cls]; }
    bool specialZero() const { return specialZero_; }

    // The first class whose upper bound exceeds the magnitude.
    std::size_t classOfMagnitude(std::uint32_t magnitude) const;
    // The class coded by a prefix of this length, or -1 when none is.
    int classOfPrefix(unsigned prefixLength) const {
        return prefixLength < prefixToClass_.size() ? prefixToClass_[prefixLength] : -1;
    }

private:
    std::vector<std::uint8_t> widths_;
    std::vector<std::uint8_t> prefixLengths_;
    bool specialZero_;
    std::vector<std::uint32_t> bases_;
    std::vector<std::uint64_t> upperBounds_;
    std::vector<int> prefixToClass_;
};

// The table with special zeros and a prefix for runs of zero differences, as stored at the
// start of every VLI2 code stream.
class SpecialZeroTable : public DetermineCodeAndBase {
public:
    SpecialZeroTable(const std::vector<std::uint8_t>& widths, const std::vector<std::uint8_t>& prefixLengths,
                     std::uint32_t zeroRunPrefixLength);

    // Widths 0, 4, 5, 6, 7, 9, 10, 11, 32; prefix lengths 1 to 9; zero-run prefix 10.
    static SpecialZeroTable standard();

    std::uint32_t zeroRunPrefixLength() const { return zeroRunPrefixLength_; }

    // The stored form: widths and prefix lengths one byte each, then the special-zero
    // flag and the zero-run prefix length as 32-bit big-endian values.
    std::vector<std::uint8_t> serialized() const;

private:
    std::uint32_t zeroRunPrefixLength_;
};

}} // namespace mivo::compression
