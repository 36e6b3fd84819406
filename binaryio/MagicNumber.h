// Record tags: a 32-bit value hashed from the record type's name, so a reader needs
// only the name to recognise its records; names are remembered for messages.
#pragma once

#include "binaryio/ExpectedType.h"
#include "binaryio/IBinaryBase.h"

#include <cstdint>
#include <string>

namespace mivo { namespace binaryio {

class MagicNumber {
public:
    // Unset (0): the first readFrom takes the value found.
    MagicNumber() = default;
    // The tag of the name, registered for messages.
    explicit MagicNumber(const char* name);
    // An explicit tag value, registered under the name.
    MagicNumber(std::uint32_t value, const char* name);
    // The tag of the name without registering it.
    static MagicNumber fromName(const char* name);

    // The fixed hash of a record-type name; a null name counts as empty.
    static std::uint32_t computeMagic(const char* name);
    // The registered name of a value, or "<unknown number>".
    static std::string nameOf(std::uint32_t value);

    std::uint32_t value() const { return value_; }
    bool isSet() const { return value_ != 0; }
    bool operator==(const MagicNumber& other) const { return value_ == other.value_; }
    bool operator!=(const MagicNumber& other) const { return value_ != other.value_; }

    // Raises BinaryFailure (unexpected magic) naming both tags when found differs.
    void assertMagicIs(unsigned int found) const;
    // Reads a tag: an unset number takes it, a set one checks it.
    void readFrom(IBinaryBase& in);

private:
    explicit MagicNumber(std::uint32_t value) : value_(value) {}

    std::uint32_t value_ = 0;
};

IBinaryBase& operator>>(IBinaryBase& in, expected_type<MagicNumber> expected);

}} // namespace mivo::binaryio
