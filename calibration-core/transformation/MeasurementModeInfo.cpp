// Measurement mode info: validity and the one-line dump with the names of the
// known codes.
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <boost/make_shared.hpp>

#include <locale>
#include <sstream>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

const unsigned char kUnset = 255;

// names[v] for the known codes, "?" for 255, "? (v)" for the rest.
void writeCode(std::ostream& os, unsigned char value, const char* const* names, unsigned count) {
    // The count is tested before the table is read, and a null entry counts as unknown:
    // acquisition mode 0 gives "? (0)", while 255 gives a bare "?".
    if (value < count && names[value] != nullptr)
        os << names[value];
    else if (value == kUnset)
        os << '?';
    else
        os << "? (" << static_cast<unsigned>(value) << ')';
}

} // namespace

MeasurementModeInfo::MeasurementModeInfo() : m_polarity(0), m_acquisitionMode(0), m_scanMode(0), m_msmsLevel(0) {}

MeasurementModeInfo::MeasurementModeInfo(unsigned char acquisitionMode, unsigned char polarity, unsigned char scanMode,
                                         unsigned char msmsLevel)
    : m_polarity(polarity), m_acquisitionMode(acquisitionMode), m_scanMode(scanMode), m_msmsLevel(msmsLevel) {}

boost::shared_ptr<ICloneable> MeasurementModeInfo::Clone() const {
    // The copy constructor takes over four plain bytes, so the clone shares no state with its
    // source.
    return boost::make_shared<MeasurementModeInfo>(*this);
}

bool MeasurementModeInfo::IsValid() const {
    // Only 255 fails the test. An unknown code such as scan mode 9 still counts as valid, though
    // the dump writes it as "? (9)".
    return m_polarity != kUnset && m_acquisitionMode != kUnset && m_scanMode != kUnset && m_msmsLevel != kUnset;
}

std::string MeasurementModeInfo::ToString() const {
    static const char* const polarities[] = {"+", "-"};
    static const char* const acquisitionModes[] = {nullptr, "TOF linear", "TOF reflector"};
    static const char* const scanModes[] = {"MS", "MS-HiRes", "MSMS", "MSMS-HiRes"};
    std::ostringstream os;
    // The classic locale keeps the number format independent of the global locale.
    os.imbue(std::locale::classic());
    os << "\tMeasurementModeInfo[ Polarity = ";
    // The count passed along must not exceed the table's length, since writeCode reads the table
    // up to it; a new name needs both changed.
    writeCode(os, m_polarity, polarities, 2);
    os << ", AcquisitionMode = ";
    writeCode(os, m_acquisitionMode, acquisitionModes, 3);
    os << ", ScanMode = ";
    writeCode(os, m_scanMode, scanModes, 4);
    // The level has no name table, so an unset one reads 255 here, not "?". Without the cast the
    // stream would write the byte as a character.
    os << ", MSMSLevel = " << static_cast<unsigned>(m_msmsLevel) << "] \n";
    return os.str();
}

}}} // namespace mivo::calibration::Transformation
