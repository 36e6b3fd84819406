// The common virtual base of every binary stream: the flag word that says how wide
// the container counts in the data are, and the origins of a position change.
#pragma once

#include <cstdint>

namespace mivo { namespace binaryio {

struct origin {
    enum type { begin = 0, current = 1, end = 2 };
};

class BinaryBase {
public:
    // Flag word bit meaning: container sizes in the data are 64-bit instead of 32-bit.
    static constexpr std::int32_t largeContainerSizes = 2;

    BinaryBase() = default;

    std::int32_t flags() const { return flags_; }
    void setFlags(std::int32_t flags) { flags_ = flags; }
    bool hasLargeContainerSizes() const { return (flags_ & largeContainerSizes) != 0; }

protected:
    ~BinaryBase() = default;

private:
    std::int32_t flags_ = 1;
};

}} // namespace mivo::binaryio
