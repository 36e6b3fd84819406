// Ion-trap physical constants: raw start on the measurement grid, index
// offsets, equality, text form and dump.
#include "calibration-core/constants/vindrel/CalibrationConstantsPhysicalVindrel.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>

namespace mivo { namespace calibration { namespace Constants {

// Describes a linear measurement grid by two numbers, the begin raw mass counted in grid steps and
// the number of steps per raw unit. The raw offset and step are computed from them on demand, so
// moving the grid means changing only the begin value, as SetRawStart and AssimilateIndexOffset
// do. Equality, text and dump work on the two stored numbers.
CalibrationConstantsPhysicalVindrel::CalibrationConstantsPhysicalVindrel()
    : m_beginRawMass(0.0), m_measurementsPerRawMass(1.0) {}

CalibrationConstantsPhysicalVindrel::CalibrationConstantsPhysicalVindrel(double beginRawMass,
                                                                         double measurementsPerRawMass)
    : m_beginRawMass(beginRawMass), m_measurementsPerRawMass(measurementsPerRawMass) {}

boost::shared_ptr<ICloneable> CalibrationConstantsPhysicalVindrel::Clone() const {
    return boost::make_shared<CalibrationConstantsPhysicalVindrel>(*this);
}

bool CalibrationConstantsPhysicalVindrel::IsEqual(ICalibrationConstantsPhysicalPtr other) const {
    const ICalibrationConstantsPhysicalVindrelPtr vindrel =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalVindrel>(other);
    if (!vindrel)
        return false;
    return nearlyEqual(GetMeasurementsPerRawMass(), vindrel->GetMeasurementsPerRawMass()) &&
           nearlyEqual(GetBeginRawMass(), vindrel->GetBeginRawMass());
}

void CalibrationConstantsPhysicalVindrel::SetRawStart(double raw, double /*rawLimit*/) {
    const double begin = GetBeginRawMass();
    const double perRawMass = GetMeasurementsPerRawMass();
    const double position = perRawMass * raw - begin;
    if (!std::isfinite(position))
        return;
    double start = begin + std::trunc(position);
    if (raw > (start + 1) / perRawMass)
        start = start + 1;
    // Truncation goes toward zero, so a negative position lands above raw: begin 0.5 and raw 0
    // give position -0.5 and start 0.5, corrected here to -0.5.
    if (start / perRawMass > raw)
        start = start - 1;
    SetBeginRawMass(start);
}

// The begin value counts steps, so the offset is added unscaled: 5 on begin 19.5 at 10 per raw
// mass moves the raw offset from 1.95 to 2.45.
void CalibrationConstantsPhysicalVindrel::AssimilateIndexOffset(double indexOffset) {
    SetBeginRawMass(GetBeginRawMass() + indexOffset);
}

void CalibrationConstantsPhysicalVindrel::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    writer.value(GetBeginRawMass()).value(GetMeasurementsPerRawMass());
    writer.appendTo(out);
}

std::string CalibrationConstantsPhysicalVindrel::Deserialize(std::string text) {
    ConstantsTextReader reader(text, "CalibrationConstantsPhysicalVindrel::Deserialize");
    const double beginRawMass = reader.readDouble("begin raw mass");
    const double measurementsPerRawMass = reader.readDouble("measurements per raw mass");
    // Both values are read before either is set, so a throwing read cannot leave a mixed grid.
    SetBeginRawMass(beginRawMass);
    SetMeasurementsPerRawMass(measurementsPerRawMass);
    return reader.restOfLine();
}

std::string CalibrationConstantsPhysicalVindrel::ToString() const {
    return ConstantsDump("CalibrationConstantsPhysicalVindrel")
        .field("measurements per raw mass", GetMeasurementsPerRawMass())
        .field("begin raw mass", GetBeginRawMass())
        .close();
}

}}} // namespace mivo::calibration::Constants
