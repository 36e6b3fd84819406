// The tag hash and the process-wide registry of tag names. The hash is part of the
// stored formats (every record of the re-calibration file starts with one).
#include "binaryio/MagicNumber.h"

#include "binaryio/BinaryFailure.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/format.hpp>

#include <map>
#include <mutex>

namespace mivo { namespace binaryio {

namespace {

// Hashes names into tags, checks tags read from a stream and turns values back into names for
// error text. The two public constructors that take a name enter it in one shared, mutex-guarded
// map, whereas fromName only hashes. Both ways of reading a tag consume its four bytes before
// comparing, so after a mismatch the stream stands behind the tag.
class NameRegistry {
public:
    void add(std::uint32_t value, const char* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A later name for the same value replaces the earlier one; null becomes empty because
        // std::string cannot be built from it.
        names_[value] = name != nullptr ? name : "";
    }

    std::string find(std::uint32_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = names_.find(value);
        return it != names_.end() ? it->second : std::string("<unknown number>");
    }

private:
    std::mutex mutex_;
    std::map<std::uint32_t, std::string> names_;
};

NameRegistry& registry() {
    // Construction on first use lets static MagicNumber objects register whatever the
    // initialisation order.
    static NameRegistry instance;
    return instance;
}

} // namespace

MagicNumber::MagicNumber(const char* name) : value_(computeMagic(name)) { registry().add(value_, name); }

MagicNumber::MagicNumber(std::uint32_t value, const char* name) : value_(value) { registry().add(value_, name); }

MagicNumber MagicNumber::fromName(const char* name) { return MagicNumber(computeMagic(name)); }

std::uint32_t MagicNumber::computeMagic(const char* name) {
    std::uint16_t h = 0;
    std::uint32_t length = 0;
    if (name != nullptr) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p, ++length) {
            h = static_cast<std::uint16_t>(h ^ *p);
            h = static_cast<std::uint16_t>((h << 1) | (h >> 15));
        }
    }
    // For "A", h is 0x41 rotated to 0x82; the shift drops the top four bits, giving 0xBFA00820,
    // and length 1 makes it 0xBFA00821.
    return ((std::uint32_t{h} | 0xFBFA0000u) << 4) ^ length;
}

std::string MagicNumber::nameOf(std::uint32_t value) { return registry().find(value); }

void MagicNumber::assertMagicIs(unsigned int found) const {
    if (found == value_)
        return;
    MIVO_THROW_LOCATED(BinaryFailure((boost::format("Found %|1$x|x (%2%) but expected %|3$x|x (%4%)") % found %
                                      nameOf(found) % value_ % nameOf(value_))
                                         .str(),
                                     make_error_code(StreamError::unexpectedMagic)));
}

void MagicNumber::readFrom(IBinaryBase& in) {
    std::uint32_t found = 0;
    in >> found;
    // A found value of 0 leaves an unset number unset, so the next readFrom takes a value again.
    if (isSet())
        assertMagicIs(found);
    else
        value_ = found;
}

IBinaryBase& operator>>(IBinaryBase& in, expected_type<MagicNumber> expected) {
    std::uint32_t found = 0;
    in >> found;
    expected.value.assertMagicIs(found);
    return in;
}

}} // namespace mivo::binaryio
