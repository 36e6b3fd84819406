// Writer and reader of the vector text form. The reader checks a count against
// the characters that must back it before it reserves anything.
#include "calibration-core/serialization/VectorSerialization.h"

#include "calibration-core/serialization/NumberText.h"
#include "diagnostics/ThrowHelpers.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration {

namespace {

const char* const kVectorTag = "V1.0VectorDouble";

[[noreturn]] void failVector() {
    MIVO_THROW(std::runtime_error("vector deserialization"));
}

} // namespace

void SerializeVector(const std::vector<double>& values, std::ostream& os) {
    os << kVectorTag << ' ' << static_cast<std::uint64_t>(values.size()) << ' ';
    os.precision(18);
    for (double value : values)
        os << value << ' ';
}

void DeserializeVector(std::vector<double>& values, std::istringstream& is) {
    std::string token;
    if (!(is >> token))
        failVector();
    if (token != kVectorTag) {
        double single = 0.0;
        if (!parseDoubleToken(token, single))
            failVector();
        values.assign(1, single);
        return;
    }
    int count = 0;
    if (!readIntToken(is, count) || count < 0)
        failVector();
    // Every element needs at least a separator and one character.
    const std::streamsize remaining = is.rdbuf()->in_avail();
    if (remaining < 0 || static_cast<std::uint64_t>(count) * 2u > static_cast<std::uint64_t>(remaining))
        failVector();
    std::vector<double> read;
    read.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        double value = 0.0;
        if (!readDoubleToken(is, value))
            failVector();
        read.push_back(value);
    }
    values.swap(read);
}

}} // namespace mivo::calibration
