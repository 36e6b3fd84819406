// Reading and comparing record versions; the mismatch text names both versions so
// that an unreadable record says which version it carried.
#include "binaryio/VersionNumber.h"

#include "binaryio/BinaryFailure.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/format.hpp>

namespace mivo { namespace binaryio {

// Compares, prints and reads two-part versions, where the valid flag decides first and the numbers
// count only if both sides are valid. Two empty versions are equal, and an empty one never equals
// 0.0. The checked read builds on the plain one and on this comparison.
bool VersionNumber::operator==(const VersionNumber& other) const {
    if (!valid_ || !other.valid_)
        return valid_ == other.valid_;
    return major_ == other.major_ && minor_ == other.minor_;
}

// Testing other first makes two empty versions unordered, as a strict ordering needs. Parts
// compare as numbers, so 3.2 is below 3.10, and 2.9 below 10.0.
bool VersionNumber::operator<(const VersionNumber& other) const {
    if (!other.valid_)
        return false;
    if (!valid_)
        return true;
    return major_ != other.major_ ? major_ < other.major_ : minor_ < other.minor_;
}

std::string VersionNumber::toString() const {
    if (!valid_)
        return std::string();
    return (boost::format("%|1$d|.%|2$d|") % major_ % minor_).str();
}

IBinaryBase& operator>>(IBinaryBase& in, VersionNumber& version) {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    in >> major >> minor;
    version = VersionNumber(major, minor);
    return in;
}

IBinaryBase& operator>>(IBinaryBase& in, expected_type<VersionNumber> expected) {
    const VersionNumber& want = expected.value;
    // Checked before reading, so an empty expectation consumes nothing from the stream; a mismatch
    // is found only after the version has been read.
    if (!want.isValid())
        MIVO_THROW_LOCATED(BinaryFailure("Invalid empty version", make_error_code(StreamError::emptyVersion)));
    VersionNumber found;
    in >> found;
    if (found != want)
        MIVO_THROW_LOCATED(BinaryFailure((boost::format("Found V%|1$d|.%|2$d| but expecting V%|3$d|.%|4$d|") %
                                          found.getMajor() % found.getMinor() % want.getMajor() % want.getMinor())
                                             .str(),
                                         make_error_code(StreamError::unexpectedVersion)));
    return in;
}

}} // namespace mivo::binaryio
