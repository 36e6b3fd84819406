// Record versions: major and minor as stored after a record's tag, with an empty
// (invalid) state that orders before every real version.
#pragma once

#include "binaryio/ExpectedType.h"
#include "binaryio/IBinaryBase.h"

#include <cstdint>
#include <string>

namespace mivo { namespace binaryio {

class VersionNumber {
public:
    VersionNumber() = default;
    VersionNumber(std::uint16_t major, std::uint16_t minor) : major_(major), minor_(minor), valid_(true) {}

    std::uint16_t getMajor() const { return major_; }
    std::uint16_t getMinor() const { return minor_; }
    bool isValid() const { return valid_; }

    bool operator==(const VersionNumber& other) const;
    bool operator!=(const VersionNumber& other) const { return !(*this == other); }
    bool operator<(const VersionNumber& other) const;

    // "major.minor", or "" for an empty version.
    std::string toString() const;

private:
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    bool valid_ = false;
};

IBinaryBase& operator>>(IBinaryBase& in, VersionNumber& version);
// Raises BinaryFailure: empty version when the expectation is empty, unexpected version on a mismatch.
IBinaryBase& operator>>(IBinaryBase& in, expected_type<VersionNumber> expected);

}} // namespace mivo::binaryio
