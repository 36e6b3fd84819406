// Ion-trap functional constants: equality, text form and dump.
#include "calibration-core/constants/vindrel/CalibrationConstantsFunctionalVindrel.h"

#include "calibration-core/constants/ConstantsText.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Constants {

// Holds three polynomial coefficients and a calibration mode, compares them with another set and
// moves the coefficients through text. Serialize and Deserialize share one field order, so a
// change to either must be made in both. The mode starts at -1 and takes part in equality and the
// dump, but not in the text.
CalibrationConstantsFunctionalVindrel::CalibrationConstantsFunctionalVindrel()
    : QuadraticFunctionalConstants(0.0, 1.0, 0.0), FunctionalConstantsBase(-1) {}

// The coefficient holder is a virtual base, so a class derived from this one must initialise it
// itself; the values given here are then ignored.
CalibrationConstantsFunctionalVindrel::CalibrationConstantsFunctionalVindrel(double c0, double c1)
    : QuadraticFunctionalConstants(c0, c1, 0.0), FunctionalConstantsBase(-1) {}

CalibrationConstantsFunctionalVindrel::CalibrationConstantsFunctionalVindrel(double c0, double c1, double c2)
    : QuadraticFunctionalConstants(c0, c1, c2), FunctionalConstantsBase(-1) {}

bool CalibrationConstantsFunctionalVindrel::IsEqual(ICalibrationConstantsFunctionalPtr other) const {
    const ICalibrationConstantsFunctionalVindrelPtr vindrel =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalVindrel>(other);
    // A null pointer fails the cast too, so it compares as unequal.
    if (!vindrel)
        return false;
    return GetC0() == vindrel->GetC0() && GetC1() == vindrel->GetC1() && GetC2() == vindrel->GetC2() &&
           GetCalibMode() == vindrel->GetCalibMode();
}

void CalibrationConstantsFunctionalVindrel::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    writer.value(GetC0()).value(GetC1()).value(GetC2());
    writer.appendTo(out);
}

std::string CalibrationConstantsFunctionalVindrel::Deserialize(std::string text) {
    ConstantsTextReader reader(text, "CalibrationConstantsFunctionalVindrel::Deserialize");
    const double c0 = reader.readDouble("c0");
    const double c1 = reader.readDouble("c1");
    const double c2 = reader.readDouble("c2");
    // Set only after all three reads, so a read that throws leaves the old coefficients whole. The
    // calibration mode keeps its value.
    SetC0(c0);
    SetC1(c1);
    SetC2(c2);
    return reader.restOfLine();
}

std::string CalibrationConstantsFunctionalVindrel::ToString() const {
    return ConstantsDump("CalibrationConstantsFunctionalVindrel")
        .field("c0", GetC0())
        .field("c1", GetC1())
        .field("c2", GetC2())
        .field("calibMode", GetCalibMode())
        .close();
}

}}} // namespace mivo::calibration::Constants
