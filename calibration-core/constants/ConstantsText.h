// The text machinery every constants class shares: the writer of the text form
// (18 significant digits, a blank after every value), its strict reader, and
// the builder of the one-line dumps.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Constants {

class ConstantsTextWriter {
public:
    ConstantsTextWriter();

    template <class T>
    ConstantsTextWriter& value(const T& v) {
        m_os << v << ' ';
        return *this;
    }
    std::ostream& stream() { return m_os; }
    void appendTo(std::string& out) const { out += m_os.str(); }

private:
    std::ostringstream m_os;
};

// Reads the values of one constants text. Every failure raises
// std::runtime_error "<owner>: invalid calibration constants text: cannot read <what>".
class ConstantsTextReader {
public:
    ConstantsTextReader(const std::string& text, const char* owner);

    double readDouble(const char* what);
    int readInt(const char* what);
    // A number truncated toward zero into an int.
    int readTruncatedInt(const char* what);
    // A vector text; its own errors are "vector deserialization".
    std::vector<double> readVector();
    // The rest of the current line, without its line feed (which is consumed).
    std::string restOfLine();

    [[noreturn]] void fail(const char* what) const;

private:
    std::istringstream m_is;
    const char* m_owner;
};

// "\t<class>[ label = value, label = value] \n"
class ConstantsDump {
public:
    explicit ConstantsDump(const char* className, int precision = 6);

    template <class T>
    ConstantsDump& field(const char* label, const T& v) {
        if (!m_first)
            m_os << ", ";
        m_first = false;
        m_os << label << " = " << v;
        return *this;
    }
    template <class T>
    ConstantsDump& text(const T& v) {
        m_os << v;
        return *this;
    }
    std::string close();

private:
    std::ostringstream m_os;
    bool m_first;
};

// A stream with the dumps' formatting, for the dumps that span several lines.
std::ostringstream makeDumpStream(int precision = 6);

// "a, b, c" with the stream's formatting.
void writeList(std::ostream& os, const std::vector<double>& values);

}}} // namespace mivo::calibration::Constants
