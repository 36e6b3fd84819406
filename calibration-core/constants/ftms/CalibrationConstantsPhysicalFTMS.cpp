// FTMS physical constants: a0/a1 per calib mode, index offsets folded into freq
// low, equality, text form and the several-line dump.
#include "calibration-core/constants/ftms/CalibrationConstantsPhysicalFTMS.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <ostream>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Constants {

namespace {

// How a calib mode spreads the band over the samples.
enum class BandLayout { LastSampleAtLow, OneStepBelowLast, RawIsIndex, Unknown };

// GetA0, GetA1 and AssimilateIndexOffset all branch on this one grouping, so a mode moved to
// another layout changes intercept, slope and offset handling together. An unlisted mode comes
// back as Unknown instead of raising here, which lets each caller put its own name into the error.
BandLayout layoutOf(int calibMode) {
    switch (calibMode) {
    case 0:
    case 1:
    case 3:
        return BandLayout::LastSampleAtLow;
    case 4:
    case 5:
    case 6:
        return BandLayout::OneStepBelowLast;
    case 2:
        return BandLayout::RawIsIndex;
    default:
        return BandLayout::Unknown;
    }
}

// Must stay noreturn: GetA0 and GetA1 end with this call and have no return value after it.
[[noreturn]] void failUnknownMode(const char* operation, int calibMode) {
    MIVO_THROW(std::invalid_argument(std::string("CalibrationConstantsPhysicalFTMS::") + operation +
                                     ": invalid calibration constants: icr mode unknown. Expected 0..6, but got " +
                                     std::to_string(calibMode)));
}

} // namespace

CalibrationConstantsPhysicalFTMS::CalibrationConstantsPhysicalFTMS()
    : m_calibMode(0), m_ftmsRawMode(0), m_freqLow(0.0), m_freqWidth(0.0), m_size(0) {}

CalibrationConstantsPhysicalFTMS::CalibrationConstantsPhysicalFTMS(double freqLow, double freqWidth, int size)
    : m_calibMode(0), m_ftmsRawMode(0), m_freqLow(freqLow), m_freqWidth(freqWidth), m_size(size) {}

boost::shared_ptr<ICloneable> CalibrationConstantsPhysicalFTMS::Clone() const {
    return boost::make_shared<CalibrationConstantsPhysicalFTMS>(*this);
}

// Compares the stored fields, not the derived a0 and a1. Two objects in raw mode 1 with different
// freq low are unequal although GetA0 treats both lows as 0. Null or a non-FTMS object gives
// false.
bool CalibrationConstantsPhysicalFTMS::IsEqual(ICalibrationConstantsPhysicalPtr other) const {
    const ICalibrationConstantsPhysicalFTMSPtr ftms =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(other);
    if (!ftms)
        return false;
    return nearlyEqual(GetFreqLow(), ftms->GetFreqLow()) && nearlyEqual(GetFreqWidth(), ftms->GetFreqWidth()) &&
           GetSize() == ftms->GetSize() && GetCalibMode() == ftms->GetCalibMode() &&
           GetFtmsRawMode() == ftms->GetFtmsRawMode();
}

void CalibrationConstantsPhysicalFTMS::SetRawStart(double raw, double rawLimit) {
    m_freqLow = raw > rawLimit ? rawLimit : raw;
}

// The frequency at index 0, which is the top of the band, since a1 is negative for a positive
// width. With low 100, width 900, size 10 and mode 0, a0 is 1000 and a1 is -100, so index 9 lands
// on 100. In raw mode 1 the stored freq low is ignored and the band starts at 0.
double CalibrationConstantsPhysicalFTMS::GetA0() const {
    const double low = m_ftmsRawMode == 1 ? 0.0 : m_freqLow;
    switch (layoutOf(m_calibMode)) {
    case BandLayout::LastSampleAtLow:
    case BandLayout::OneStepBelowLast:
        return m_freqWidth + low;
    case BandLayout::RawIsIndex:
        return 0.0;
    case BandLayout::Unknown:
        break;
    }
    failUnknownMode("GetA0()", m_calibMode);
}

double CalibrationConstantsPhysicalFTMS::GetA1() const {
    const double n = static_cast<double>(m_size);
    switch (layoutOf(m_calibMode)) {
    case BandLayout::LastSampleAtLow:
        // There are n - 1 steps between n samples, so the last sample sits exactly on freq low; a
        // finite slope needs a size other than 1.
        return -m_freqWidth / (n - 1);
    case BandLayout::OneStepBelowLast:
        // Here the band is cut into n steps and freq low is reached one step after the last
        // sample. With low 100, width 900 and size 10 the step is -90, and index 9 lands on 190.
        return -m_freqWidth / n;
    case BandLayout::RawIsIndex:
        return 1.0;
    case BandLayout::Unknown:
        break;
    }
    failUnknownMode("GetA1()", m_calibMode);
}

void CalibrationConstantsPhysicalFTMS::AssimilateIndexOffset(double indexOffset) {
    // Resolved before the raw mode is reset below, so the shift starts from the same low end that
    // GetA0 has been using.
    const double low = m_ftmsRawMode == 1 ? 0.0 : m_freqLow;
    const double n = static_cast<double>(m_size);
    switch (layoutOf(m_calibMode)) {
    case BandLayout::LastSampleAtLow:
        // Moves a0 by indexOffset * a1 while width and size, and so a1, stay the same. With low
        // 100, width 900, size 10 and offset 2, freq low becomes -100 and a0 drops from 1000 to
        // 800, the old value at index 2.
        m_freqLow = low - indexOffset * m_freqWidth / (n - 1);
        // In raw mode 1 GetA0 would ignore the freq low just stored and the shift would be lost.
        m_ftmsRawMode = 0;
        return;
    case BandLayout::OneStepBelowLast:
        m_freqLow = low - indexOffset * m_freqWidth / n;
        m_ftmsRawMode = 0;
        return;
    case BandLayout::RawIsIndex:
        m_freqLow = low;
        return;
    case BandLayout::Unknown:
        break;
    }
    failUnknownMode("AssimilateIndexOffset()", m_calibMode);
}

void CalibrationConstantsPhysicalFTMS::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    // Size, calib mode and raw mode must stay in front in this order, because
    // readFTMSFunctionalText reads the same three from the start of this text.
    writer.value(m_size).value(m_calibMode).value(m_ftmsRawMode).value(m_freqLow).value(m_freqWidth);
    writer.appendTo(out);
}

std::string CalibrationConstantsPhysicalFTMS::Deserialize(std::string text) {
    ConstantsTextReader reader(text, "CalibrationConstantsPhysicalFTMS::Deserialize");
    const int size = reader.readInt("size");
    const int calibMode = reader.readInt("calib mode");
    const int ftmsRawMode = reader.readInt("ftms raw mode");
    const double freqLow = reader.readDouble("freq low");
    const double freqWidth = reader.readDouble("freq width");
    // Stored only after all five values were read, so a malformed text leaves the object
    // unchanged. The calib mode is not checked here; one outside 0..6 raises later, in GetA0 or
    // GetA1.
    SetSize(size);
    SetCalibMode(calibMode);
    SetFtmsRawMode(ftmsRawMode);
    SetFreqLow(freqLow);
    SetFreqWidth(freqWidth);
    return reader.restOfLine();
}

std::string CalibrationConstantsPhysicalFTMS::ToString() const {
    // a1 first: with an unknown mode the dump fails with the GetA1 message.
    const double a1 = GetA1();
    const double a0 = GetA0();
    std::ostringstream os = makeDumpStream();
    os << "\tCalibrationConstantsPhysicalFTMS[ " << std::endl;
    os << "\t\tfreq low = " << m_freqLow << ", freq width = " << m_freqWidth << ", size = " << m_size << std::endl;
    os << "\t\tcalib mode = " << m_calibMode << ", ftms raw mode = " << m_ftmsRawMode << std::endl;
    os << "\t\ta0 = " << a0 << ", a1 = " << a1 << std::endl;
    os << "\t] " << std::endl;
    return os.str();
}

}}} // namespace mivo::calibration::Constants
