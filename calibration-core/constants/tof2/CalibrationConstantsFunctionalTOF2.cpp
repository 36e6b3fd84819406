// TOF2 functional constants: equality, text form and dump.
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Constants {

// Compares, writes, reads and dumps the five TOF2 coefficients and the calibration mode, with c1
// in its stored form throughout. The coefficients are reached through storedForm(), because the
// object also carries a computation view whose GetC1 means 1e12 divided by the stored value.
// Reading text takes two steps: readTOF2Text parses into a local struct, then applyTOF2Text copies
// it into the object. A derived class can put its own parsing between the two.
CalibrationConstantsFunctionalTOF2::CalibrationConstantsFunctionalTOF2()
    : TOF2StoredForm(0.0, convertTOFC1(1.0), 0.0, 0.0, 0.0), FunctionalConstantsBase(-1) {}

CalibrationConstantsFunctionalTOF2::CalibrationConstantsFunctionalTOF2(double c0, double storedC1, double c2, double c3,
                                                                       double dm)
    : TOF2StoredForm(c0, storedC1, c2, c3, dm), FunctionalConstantsBase(-1) {}

bool CalibrationConstantsFunctionalTOF2::IsEqual(ICalibrationConstantsFunctionalPtr other) const {
    // A temperature-compensated object passes this cast as well; its compensation data play no
    // part in the result.
    const ICalibrationConstantsFunctionalTOF2Ptr tof2 =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(other);
    if (!tof2)
        return false;
    // GetC1 is inherited from two bases, so the interface reference selects the stored one. A
    // stored 4e11 is compared as 4e11, not as the computation value 2.5.
    const ICalibrationConstantsFunctionalTOF2& self = storedForm();
    return nearlyEqual(self.GetC0(), tof2->GetC0()) && nearlyEqual(self.GetC1(), tof2->GetC1()) &&
           nearlyEqual(self.GetC2(), tof2->GetC2()) && nearlyEqual(self.GetC3(), tof2->GetC3()) &&
           nearlyEqual(self.GetDm(), tof2->GetDm()) && GetCalibMode() == tof2->GetCalibMode();
}

void CalibrationConstantsFunctionalTOF2::Serialize(std::string& out) const {
    const ICalibrationConstantsFunctionalTOF2& self = storedForm();
    ConstantsTextWriter writer;
    // The order c0, c1, c2, c3, dm, mode is the one readTOF2Text expects, so both must change
    // together.
    writer.value(self.GetC0()).value(self.GetC1()).value(self.GetC2()).value(self.GetC3()).value(self.GetDm());
    writer.value(GetCalibMode());
    writer.appendTo(out);
}

CalibrationConstantsFunctionalTOF2::TOF2Text CalibrationConstantsFunctionalTOF2::readTOF2Text(const std::string& text,
                                                                                              const char* owner) {
    // Being static, this touches no object: a read that throws midway discards only the local
    // struct.
    TOF2Text read;
    ConstantsTextReader reader(text, owner);
    read.c0 = reader.readDouble("c0");
    read.c1 = reader.readDouble("c1");
    read.c2 = reader.readDouble("c2");
    read.c3 = reader.readDouble("c3");
    read.dm = reader.readDouble("dm");
    read.calibMode = reader.readTruncatedInt("calibMode");
    read.rest = reader.restOfLine();
    return read;
}

// Expects a completely parsed struct. Its c1 goes in without conversion, matching what Serialize
// wrote.
void CalibrationConstantsFunctionalTOF2::applyTOF2Text(const TOF2Text& read) {
    ICalibrationConstantsFunctionalTOF2& self = storedForm();
    self.SetC0(read.c0);
    self.SetC1(read.c1);
    self.SetC2(read.c2);
    self.SetC3(read.c3);
    self.SetDm(read.dm);
    SetCalibMode(read.calibMode);
}

std::string CalibrationConstantsFunctionalTOF2::Deserialize(std::string text) {
    const TOF2Text read = readTOF2Text(text, "CalibrationConstantsFunctionalTOF2::Deserialize");
    applyTOF2Text(read);
    return read.rest;
}

std::string CalibrationConstantsFunctionalTOF2::ToString() const {
    // The dump shows the stored c1, so default constants print 1e12 there and not 1.
    const ICalibrationConstantsFunctionalTOF2& self = storedForm();
    return ConstantsDump("CalibrationConstantsFunctionalTOF2", 15)
        .field("c0", self.GetC0())
        .field("c1", self.GetC1())
        .field("c2", self.GetC2())
        .field("c3", self.GetC3())
        .field("c4", self.GetDm())
        .field("calibMode", GetCalibMode())
        .close();
}

}}} // namespace mivo::calibration::Constants
