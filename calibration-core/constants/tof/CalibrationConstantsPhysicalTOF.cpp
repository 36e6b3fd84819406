// TOF physical constants: raw start on the sampling grid, index offsets, text
// form and dump.
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"
#include "calibration-core/serialization/NumberText.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Constants {

// Holds the two values that place sample i at time delay + i * base and moves the delay so that
// the first sample starts elsewhere. SetRawStart moves it by whole base steps to the grid point
// near a raw value, while AssimilateIndexOffset shifts it by any number of steps, fractions
// included. The base stays as it is in both. The text form is delay then base, and Deserialize
// reads them in that same order.
CalibrationConstantsPhysicalTOF::CalibrationConstantsPhysicalTOF() : m_timeBase(1.0), m_timeDelay(0.0) {}

CalibrationConstantsPhysicalTOF::CalibrationConstantsPhysicalTOF(double timeDelay, double timeBase)
    : m_timeBase(timeBase), m_timeDelay(timeDelay) {}

boost::shared_ptr<ICloneable> CalibrationConstantsPhysicalTOF::Clone() const {
    return boost::make_shared<CalibrationConstantsPhysicalTOF>(*this);
}

bool CalibrationConstantsPhysicalTOF::IsEqual(ICalibrationConstantsPhysicalPtr other) const {
    const ICalibrationConstantsPhysicalTOFPtr tof =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(other);
    // A null other ends here too, since the cast of a null pointer is null.
    if (!tof)
        return false;
    return nearlyEqual(GetTimeDelay(), tof->GetTimeDelay()) && nearlyEqual(GetTimeBase(), tof->GetTimeBase());
}

void CalibrationConstantsPhysicalTOF::SetRawStart(double raw, double /*rawLimit*/) {
    const double delay = GetTimeDelay();
    const double base = GetTimeBase();
    int steps = 0;
    if (!truncateToInt((raw - delay) / base, steps))
        return;
    double start = steps * base + delay;
    if (raw - 1e-8 > start + base)
        start = start + base;
    // Truncation rounds a negative quotient towards zero, which lands above raw, so one step back
    // is needed. With delay 10, base 4 and raw 3, the quotient -1.75 becomes -1, start is 6, and
    // this step gives 2.
    if (start > raw + 1e-8)
        start = start - base;
    SetTimeDelay(start);
}

void CalibrationConstantsPhysicalTOF::AssimilateIndexOffset(double indexOffset) {
    // With delay 10, base 4 and offset 2.5 the new delay is 20.
    SetTimeDelay(indexOffset * GetTimeBase() + GetTimeDelay());
}

void CalibrationConstantsPhysicalTOF::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    writer.value(GetTimeDelay()).value(GetTimeBase());
    writer.appendTo(out);
}

std::string CalibrationConstantsPhysicalTOF::Deserialize(std::string text) {
    ConstantsTextReader reader(text, "CalibrationConstantsPhysicalTOF::Deserialize");
    // Both values are read before either is set, so a read that throws leaves the object as it
    // was.
    const double timeDelay = reader.readDouble("time delay");
    const double timeBase = reader.readDouble("time base");
    SetTimeDelay(timeDelay);
    SetTimeBase(timeBase);
    return reader.restOfLine();
}

std::string CalibrationConstantsPhysicalTOF::ToString() const {
    return ConstantsDump("CalibrationConstantsPhysicalTOF")
        .field("time delay", GetTimeDelay())
        .field("time base", GetTimeBase())
        .close();
}

}}} // namespace mivo::calibration::Constants
