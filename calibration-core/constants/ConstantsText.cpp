// Writer, reader and dump builder of the constants texts, all with the classic
// locale so that a host's locale cannot change a stored calibration.
#include "calibration-core/constants/ConstantsText.h"

#include "calibration-core/serialization/NumberText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "diagnostics/ThrowHelpers.h"

#include <locale>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Constants {

// Writes and reads constants as plain numbers and builds the dump texts, each on a string stream
// that is set up once in a constructor. The writer's 18 significant digits exceed the 17 a double
// needs to come back unchanged. The reader moves through one stream from front to back, so its
// calls must follow the order in which the values were written, and a number that cannot be read
// ends in fail.
ConstantsTextWriter::ConstantsTextWriter() {
    m_os.imbue(std::locale::classic());
    m_os.precision(18);
}

// Only the pointer to owner is kept, so the name must outlive the reader; a string literal does.
ConstantsTextReader::ConstantsTextReader(const std::string& text, const char* owner) : m_is(text), m_owner(owner) {
    m_is.imbue(std::locale::classic());
}

void ConstantsTextReader::fail(const char* what) const {
    MIVO_THROW(std::runtime_error(std::string(m_owner) + ": invalid calibration constants text: cannot read " + what));
}

double ConstantsTextReader::readDouble(const char* what) {
    double value = 0.0;
    if (!readDoubleToken(m_is, value))
        fail(what);
    return value;
}

int ConstantsTextReader::readInt(const char* what) {
    int value = 0;
    if (!readIntToken(m_is, value))
        fail(what);
    return value;
}

// The number is read as a double first, so a text of 2.7 gives 2. A value that truncateToInt
// refuses raises the same error as an unreadable one.
int ConstantsTextReader::readTruncatedInt(const char* what) {
    int value = 0;
    if (!truncateToInt(readDouble(what), value))
        fail(what);
    return value;
}

std::vector<double> ConstantsTextReader::readVector() {
    std::vector<double> values;
    DeserializeVector(values, m_is);
    return values;
}

// Starts where the last read stopped. With nothing left it returns an empty string instead of
// raising.
std::string ConstantsTextReader::restOfLine() {
    std::string rest;
    std::getline(m_is, rest);
    return rest;
}

ConstantsDump::ConstantsDump(const char* className, int precision) : m_first(true) {
    m_os.imbue(std::locale::classic());
    m_os.precision(precision);
    m_os << '\t' << className << "[ ";
}

// Call it once, after the last field: the bracket goes into the stream itself, so a second call
// would add another.
std::string ConstantsDump::close() {
    m_os << "] \n";
    return m_os.str();
}

std::ostringstream makeDumpStream(int precision) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(precision);
    return os;
}

void writeList(std::ostream& os, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes in front of every value but the first, so an empty list writes
        // nothing.
        if (i > 0)
            os << ", ";
        os << values[i];
    }
}

}}} // namespace mivo::calibration::Constants
