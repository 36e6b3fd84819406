// Linear functional constants: equality, text form and dump.
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Constants {

// Keeps c0 and c1 in the linear holder and the calibration mode in the common base, and builds
// equality, text and dump on their getters. The text carries the two coefficients alone, while
// IsEqual also compares the mode, so constants read back equal their source only if both already
// have the same mode.
CalibrationConstantsFunctionalLinear::CalibrationConstantsFunctionalLinear()
    : LinearFunctionalConstants(0.0, 1.0), FunctionalConstantsBase(-1) {}

// The linear holder is a virtual base, so the most derived class has to initialise it; a class
// derived from this one must name it in its own constructor.
CalibrationConstantsFunctionalLinear::CalibrationConstantsFunctionalLinear(double c0, double c1)
    : LinearFunctionalConstants(c0, c1), FunctionalConstantsBase(-1) {}

bool CalibrationConstantsFunctionalLinear::IsEqual(ICalibrationConstantsFunctionalPtr other) const {
    const ICalibrationConstantsFunctionalLinearPtr linear =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalLinear>(other);
    if (!linear)
        return false;
    return nearlyEqual(GetC0(), linear->GetC0()) && nearlyEqual(GetC1(), linear->GetC1()) &&
           GetCalibMode() == linear->GetCalibMode();
}

void CalibrationConstantsFunctionalLinear::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    writer.value(GetC0()).value(GetC1());
    writer.appendTo(out);
}

std::string CalibrationConstantsFunctionalLinear::Deserialize(std::string text) {
    ConstantsTextReader reader(text, "CalibrationConstantsFunctionalLinear::Deserialize");
    const double c0 = reader.readDouble("c0");
    const double c1 = reader.readDouble("c1");
    // Both values are read before either is stored, so a malformed c1 does not leave a new c0
    // beside an old c1.
    LinearFunctionalConstants::SetC0(c0);
    LinearFunctionalConstants::SetC1(c1);
    return reader.restOfLine();
}

std::string CalibrationConstantsFunctionalLinear::ToString() const {
    return ConstantsDump("CalibrationConstantsFunctionalLinear")
        .field("c0", GetC0())
        .field("c1", GetC1())
        .field("calibMode", GetCalibMode())
        .close();
}

}}} // namespace mivo::calibration::Constants
