// Derivation of the VLI2 class bounds and the stored form of the table.
#include "io/vanteq/compression/SpecialZeroTable.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace compression {

// Turns a list of class widths into adjoining magnitude ranges and inverts the prefix lengths, so
// a coder can go from magnitude to class when writing and from prefix to class when reading. Each
// range starts at the sum of the spans before it, so reordering the widths changes what every
// later code means. SpecialZeroTable adds the zero-run prefix, which stays outside the prefix
// lookup.
DetermineCodeAndBase::DetermineCodeAndBase(const std::vector<std::uint8_t>& widths,
                                           const std::vector<std::uint8_t>& prefixLengths, bool specialZero)
    : widths_(widths), prefixLengths_(prefixLengths), specialZero_(specialZero) {
    if (widths_.size() != prefixLengths_.size())
        MIVO_THROW(std::logic_error("representation equal managment!"));
    const std::size_t n = widths_.size();
    bases_.assign(n, 0);
    upperBounds_.assign(n, 0);
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A lone class skips this branch and takes its bound from its width.
        if (i + 1 == n && n > 1) {
            bases_[i] = 0;
            upperBounds_[i] = std::uint64_t(1) << 32;
            break;
        }
        bases_[i] = static_cast<std::uint32_t>(start);
        // The standard widths give class 0 only 0, class 1 the range 1 to 16, class 2 17 to 48,
        // and class 7 ends at 3824.
        const std::uint64_t span = (specialZero_ && i == 0) ? 1 : (std::uint64_t(1) << widths_[i]);
        upperBounds_[i] = start + span;
        start = upperBounds_[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (prefixToClass_.size() <= prefixLengths_[i])
            prefixToClass_.resize(prefixLengths_[i] + 1u, -1);
        // If two classes share a length, the later one wins; unused lengths stay -1.
        prefixToClass_[prefixLengths_[i]] = static_cast<int>(i);
    }
}

std::size_t DetermineCodeAndBase::classOfMagnitude(std::uint32_t magnitude) const {
    // Magnitude 17 is not below bounds 1 or 17 but is below 49, so it gets class 2.
    for (std::size_t i = 0; i + 1 < upperBounds_.size(); ++i)
        if (upperBounds_[i] > magnitude)
            return i;
    return upperBounds_.size() - 1;
}

SpecialZeroTable::SpecialZeroTable(const std::vector<std::uint8_t>& widths,
                                   const std::vector<std::uint8_t>& prefixLengths,
                                   std::uint32_t zeroRunPrefixLength)
    : DetermineCodeAndBase(widths, prefixLengths, true), zeroRunPrefixLength_(zeroRunPrefixLength) {}

SpecialZeroTable SpecialZeroTable::standard() {
    return SpecialZeroTable({0, 4, 5, 6, 7, 9, 10, 11, 32}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 10);
}

std::vector<std::uint8_t> SpecialZeroTable::serialized() const {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < classCount(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(width(i)));
    for (std::size_t i = 0; i < classCount(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(prefixLength(i)));
    // For the standard table this makes 9 + 9 + 8 = 26 bytes.
    for (std::uint32_t word : {std::uint32_t(specialZero() ? 1 : 0), zeroRunPrefixLength_})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    return bytes;
}

}} // namespace mivo::compression
