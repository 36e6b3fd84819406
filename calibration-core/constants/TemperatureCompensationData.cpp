// The shared temperature-compensation part: modes, correction factor, text tail
// and dump line of the compensated TOF constants.
#include "calibration-core/constants/TemperatureCompensationData.h"

#include "calibration-core/constants/ConstantsText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "diagnostics/ThrowHelpers.h"

#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Constants {

// Keeps the measured temperatures, correction factors and compensation mode, and offers the steps
// of an adaptation and of the text form as separate calls. In an adaptation matchesMeasured has to
// hold before correctionFactor runs, and markAdapted then records the result in the mode. For the
// text, readCompensationText parses into a struct without touching an object, and
// applyCompensationText copies that struct in, so an unreadable text changes nothing here.
TemperatureCompensationData::TemperatureCompensationData(const std::vector<double>& temperatures,
                                                         const std::vector<double>& correctionFactors,
                                                         ENUM_TEMPERATURE_COMPENSATION_MODE mode)
    : m_measTemp(temperatures), m_correctionFactors(correctionFactors), m_compensationMode(mode) {}

// New temperatures have not been adapted to a reference yet, so an earlier mode 1 or 3 must not
// survive them. The correction factors stay as they are.
void TemperatureCompensationData::SetTemperatures(const std::vector<double>& temperatures) {
    m_measTemp = temperatures;
    m_compensationMode = TEMPERATURES_MEASURED;
}

bool TemperatureCompensationData::IsCompensationModeOneOrThree() const {
    return m_compensationMode == COMPENSATED_ONE_SENSOR || m_compensationMode == COMPENSATED_SEVERAL_SENSORS;
}

// The count of measured temperatures decides: any count other than one gives mode 3.
void TemperatureCompensationData::markAdapted() {
    m_compensationMode = m_measTemp.size() == 1 ? COMPENSATED_ONE_SENSOR : COMPENSATED_SEVERAL_SENSORS;
}

bool TemperatureCompensationData::matchesMeasured(const std::vector<double>& referenceTemperatures,
                                                  const std::vector<double>& temperatureFactors) const {
    return referenceTemperatures.size() == m_measTemp.size() && temperatureFactors.size() == m_measTemp.size();
}

// Both lists are indexed by the count of measured temperatures, so shorter ones would be read past
// their end; check with matchesMeasured first. For example, reference 30, measured 25 and factor
// 10 give a sum of 50 and f = 1.00005. Without temperatures f is 1.
double TemperatureCompensationData::correctionFactor(const std::vector<double>& referenceTemperatures,
                                                     const std::vector<double>& temperatureFactors,
                                                     const char* owner) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < m_measTemp.size(); ++i)
        sum += (referenceTemperatures[i] - m_measTemp[i]) * temperatureFactors[i];
    const double f = 1.0 + sum / 1e6;
    // A sum of -1e6 makes f exactly zero. The isfinite test also catches NaN, which compares
    // unequal to zero and would otherwise pass.
    if (f == 0.0 || !std::isfinite(f)) {
        std::ostringstream message;
        message << owner << ": temperature correction factor is not usable: " << f;
        MIVO_THROW(std::runtime_error(message.str()));
    }
    return f;
}

void TemperatureCompensationData::appendCompensationText(
    std::string& out, const ICalibrationConstantsFunctionalComputationQuadratic& view) const {
    ConstantsTextWriter writer;
    std::ostream& os = writer.stream();
    os << static_cast<int>(m_compensationMode) << ' ';
    // Zeros, as many as there are temperatures, hold the place of a vector that
    // readCompensationText parses and drops. Without them the reader would take the temperatures
    // for that vector and the factors for the temperatures.
    SerializeVector(std::vector<double>(m_measTemp.size(), 0.0), os);
    SerializeVector(m_measTemp, os);
    SerializeVector(m_correctionFactors, os);
    writer.value(view.GetC0()).value(view.GetC1()).value(view.GetC2()).value(IsCompensationModeOneOrThree() ? 1 : 0);
    writer.appendTo(out);
}

TemperatureCompensationData::CompensationText TemperatureCompensationData::readCompensationText(const std::string& text,
                                                                                                const char* owner) {
    CompensationText read;
    ConstantsTextReader reader(text, owner);
    // The plain cast lets a number outside 0 to 3 through: a 7 is kept and written back as 7, and
    // IsCompensationModeOneOrThree is false for it.
    read.mode = static_cast<ENUM_TEMPERATURE_COMPENSATION_MODE>(reader.readInt("compensation mode"));
    reader.readVector();
    read.temperatures = reader.readVector();
    read.correctionFactors = reader.readVector();
    read.rest = reader.restOfLine();
    return read;
}

// Assigns the members directly because SetTemperatures would replace the mode that was read with
// mode 2.
void TemperatureCompensationData::applyCompensationText(const CompensationText& read) {
    m_compensationMode = read.mode;
    m_measTemp = read.temperatures;
    m_correctionFactors = read.correctionFactors;
}

// The caller's separator decides whether the temperatures follow on the same line or a new one.
// Numbers have six significant digits, so 25.1234567 shows as 25.1235.
std::string TemperatureCompensationData::compensationDump(const char* className, const char* separator) const {
    std::ostringstream os = makeDumpStream();
    os << '\t' << className << "[ compensation mode = " << static_cast<int>(m_compensationMode) << separator
       << "temperatures: (";
    writeList(os, m_measTemp);
    os << "), correction factors: (";
    writeList(os, m_correctionFactors);
    os << ")] \n";
    return os.str();
}

}}} // namespace mivo::calibration::Constants
