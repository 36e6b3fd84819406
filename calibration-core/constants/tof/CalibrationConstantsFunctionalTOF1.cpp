// TOF1 functional constants: equality, text form and dump.
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Constants {

// Holds the TOF1 coefficients with c1 in its stored form and offers them a second time through the
// computation view, where c1 is converted. Equality, text and dump go through the TOF1 interface
// and so work on stored values; the dump adds the converted c1 as a1. Without arguments the object
// starts from a computation c1 of 1, converted before it is stored.
CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1()
    : TOF1StoredForm(0.0, convertTOFC1(1.0), 0.0), FunctionalConstantsBase(-1) {}

CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1(double c0, double storedC1, double c2)
    : TOF1StoredForm(c0, storedC1, c2), FunctionalConstantsBase(-1) {}

CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1(double c0, double storedC1, double c2,
                                                                       int calibMode)
    : TOF1StoredForm(c0, storedC1, c2), FunctionalConstantsBase(calibMode) {}

bool CalibrationConstantsFunctionalTOF1::IsEqual(ICalibrationConstantsFunctionalPtr other) const {
    // Asks for the interface and not for this class, because the temperature-compensated constants
    // pass their own comparison partner to this method.
    const ICalibrationConstantsFunctionalTOF1Ptr tof =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(other);
    if (!tof)
        return false;
    // The stored form and the computation view both offer c0, c1 and c2. Going through this
    // interface selects the stored ones; mixing the two would compare 1e12 with 1 for default
    // constants.
    const ICalibrationConstantsFunctionalTOF1& self = *this;
    return nearlyEqual(self.GetC0(), tof->GetC0()) && nearlyEqual(self.GetC1(), tof->GetC1()) &&
           nearlyEqual(self.GetC2(), tof->GetC2()) && GetCalibMode() == tof->GetCalibMode();
}

void CalibrationConstantsFunctionalTOF1::Serialize(std::string& out) const {
    const ICalibrationConstantsFunctionalTOF1& self = *this;
    ConstantsTextWriter writer;
    // Writes c1 as stored, without conversion: default constants give 0, 1e12, 0 and -1.
    // Deserialize reads the same order, and the compensated constants put this text in front of
    // their own.
    writer.value(self.GetC0()).value(self.GetC1()).value(self.GetC2()).value(GetCalibMode());
    writer.appendTo(out);
}

std::string CalibrationConstantsFunctionalTOF1::Deserialize(std::string text) {
    ConstantsTextReader reader(text, "CalibrationConstantsFunctionalTOF1::Deserialize");
    const double c0 = reader.readDouble("c0");
    const double c1 = reader.readDouble("c1");
    const double c2 = reader.readDouble("c2");
    const int calibMode = reader.readTruncatedInt("calibMode");
    // Set through the stored interface, to match what Serialize wrote; the computation view would
    // take c1 as a converted value. All four values have been read by now, so a malformed text
    // changes nothing.
    ICalibrationConstantsFunctionalTOF1& self = *this;
    self.SetC0(c0);
    self.SetC1(c1);
    self.SetC2(c2);
    SetCalibMode(calibMode);
    return reader.restOfLine();
}

std::string CalibrationConstantsFunctionalTOF1::ToString() const {
    const ICalibrationConstantsFunctionalTOF1& self = *this;
    return ConstantsDump("CalibrationConstantsFunctionalTOF1")
        .field("c0", self.GetC0())
        .field("c1", self.GetC1())
        .field("c2", self.GetC2())
        .field("calibMode", GetCalibMode())
        .text(" (corresponding to a1 = ")
        .text(convertTOFC1(self.GetC1()))
        .text(")")
        .close();
}

}}} // namespace mivo::calibration::Constants
