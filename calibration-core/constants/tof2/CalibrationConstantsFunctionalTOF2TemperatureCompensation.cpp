// Temperature-compensated TOF2 constants: adaptation to a TOF2 or TOF1
// reference, equality, text form and dump.
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2TemperatureCompensation.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/InterfaceCast.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Constants {

namespace {

// Adapts TOF2 constants to a reference measured at other temperatures by dividing the reference's
// computation c1, c2 and c3 by one correction factor, while c0 and dm are taken over as they are.
// The coefficients and calibration mode live in the TOF2 base, the temperatures and compensation
// mode in TemperatureCompensationData. Measured temperatures must be present before
// AdaptToReference is called. Equality, text form and dump each handle the TOF2 part first and
// then the compensation part.
const char* const kClassName = "CalibrationConstantsFunctionalTOF2TemperatureCompensation";

struct ReferenceCoefficients {
    double c0, c1, c2, c3, dm;
};

} // namespace

// The coefficients come from the default TOF2 constructor. With no measured temperatures,
// AdaptToReference throws in this state.
CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation()
    : TemperatureCompensationData(std::vector<double>(), std::vector<double>(), TEMPERATURES_MEASURED) {}

CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double storedC1, double c2, double c3, double dm, const std::vector<double>& temperatures,
    const std::vector<double>& correctionFactors, ENUM_TEMPERATURE_COMPENSATION_MODE mode)
    : CalibrationConstantsFunctionalTOF2(c0, storedC1, c2, c3, dm),
      TemperatureCompensationData(temperatures, correctionFactors, mode) {}

// Leaves the correction factors empty.
CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double storedC1, double c2, double c3, double dm, const std::vector<double>& temperatures,
    ENUM_TEMPERATURE_COMPENSATION_MODE mode)
    : CalibrationConstantsFunctionalTOF2(c0, storedC1, c2, c3, dm),
      TemperatureCompensationData(temperatures, std::vector<double>(), mode) {}

// Copies the full derived object; a copy made as the TOF2 base would lose the temperatures and
// factors.
boost::shared_ptr<ICloneable> CalibrationConstantsFunctionalTOF2TemperatureCompensation::Clone() const {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(*this);
}

int CalibrationConstantsFunctionalTOF2TemperatureCompensation::GetCalibrationStrategy() const {
    return CalibrationStrategy::TOF2_TEMPERATURE_COMPENSATED;
}

// The coefficients are compared with nearlyEqual, but temperatures and correction factors must
// match exactly and in the same order. Plain TOF2 constants never equal this object, because they
// fail the cast.
bool CalibrationConstantsFunctionalTOF2TemperatureCompensation::IsEqual(
    ICalibrationConstantsFunctionalPtr other) const {
    const boost::shared_ptr<CalibrationConstantsFunctionalTOF2TemperatureCompensation> compensated =
        interfacePointerCast<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(other);
    if (!compensated)
        return false;
    return CalibrationConstantsFunctionalTOF2::IsEqual(other) &&
           GetCompensationMode() == compensated->GetCompensationMode() && m_measTemp == compensated->m_measTemp &&
           m_correctionFactors == compensated->m_correctionFactors;
}

void CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr referenceConstants,
    std::vector<double> referenceTemperatures, std::vector<double> temperatureFactors) {
    ReferenceCoefficients reference{};
    // Two casts are needed: the first admits only the TOF2 family, since another family could also
    // offer a cubic view, and the second fetches the view whose GetC1 is in computation form. A
    // null reference pointer here stands for "not TOF2".
    const ICalibrationConstantsFunctionalComputationCubicPtr tof2 =
        interfacePointerCast<ICalibrationConstantsFunctionalTOF2>(referenceConstants)
            ? interfacePointerCast<ICalibrationConstantsFunctionalComputationCubic>(referenceConstants)
            : ICalibrationConstantsFunctionalComputationCubicPtr();
    const ICalibrationConstantsFunctionalComputationShiftPtr shift =
        interfacePointerCast<ICalibrationConstantsFunctionalComputationShift>(referenceConstants);
    // Asked only of a reference that is no TOF2 one: casts across these classes cost.
    const ICalibrationConstantsFunctionalComputationQuadraticPtr tof1 =
        !(tof2 && shift) && interfacePointerCast<ICalibrationConstantsFunctionalTOF1>(referenceConstants)
            ? interfacePointerCast<ICalibrationConstantsFunctionalComputationQuadratic>(referenceConstants)
            : ICalibrationConstantsFunctionalComputationQuadraticPtr();
    if (tof2 && shift) {
        reference = {tof2->GetC0(), tof2->GetC1(), tof2->GetC2(), tof2->GetC3(), shift->GetDm()};
    } else if (tof1) {
        // TOF1 has no c3 or dm, so both are zero, and the values this object held for them are
        // overwritten with zero below.
        reference = {tof1->GetC0(), tof1->GetC1(), tof1->GetC2(), 0.0, 0.0};
    } else {
        MIVO_THROW(
            std::invalid_argument("mivo::calibration::Transformation::"
                                  "CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference:  "
                                  "is not of type ICalibrationConstantsFunctionalTOF1"));
    }
    // Tested before markAdapted, so neither an unsuitable reference nor missing temperatures mark
    // the object.
    if (m_measTemp.empty())
        MIVO_THROW(std::runtime_error("CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference: "
                                      "Temperature vector is empty."));
    // Runs ahead of the list check, so lists of the wrong size throw with the object already
    // marked while its coefficients are still the old ones. The TOF1 counterpart logs a warning in
    // that case instead of throwing.
    markAdapted();
    if (!matchesMeasured(referenceTemperatures, temperatureFactors)) {
        std::ostringstream message;
        message << "CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference: Parameter vectors "
                   "have inappropriate size: "
                << std::string(11, '\t') << " m_measTemp.size() = " << m_measTemp.size()
                << ", referenceTemperatures.size() = " << referenceTemperatures.size()
                << ", temperatureFactors.size() = " << temperatureFactors.size();
        MIVO_THROW(std::runtime_error(message.str()));
    }
    // The factor is computed before any coefficient is written, so an exception from it leaves
    // them all unchanged.
    const double f = correctionFactor(referenceTemperatures, temperatureFactors,
                                      "CalibrationConstantsFunctionalTOF2TemperatureCompensation::AdaptToReference");
    // Writing through the cubic view makes SetC1 convert to the stored form. For a reference c1 of
    // 2 and f = 1.25, the view gets 1.6 and 6.25e11 is stored; the reference's stored value was
    // 5e11, so the stored c1 is multiplied by f. The calibration mode is not taken from the
    // reference.
    ICalibrationConstantsFunctionalComputationCubic& view = *this;
    view.SetC0(reference.c0);
    view.SetC1(reference.c1 / f);
    view.SetC2(reference.c2 / f);
    view.SetC3(reference.c3 / f);
    SetDm(reference.dm);
}

// The compensation text must follow the TOF2 text, as Deserialize starts reading it where the TOF2
// part ends.
void CalibrationConstantsFunctionalTOF2TemperatureCompensation::Serialize(std::string& out) const {
    CalibrationConstantsFunctionalTOF2::Serialize(out);
    appendCompensationText(out, *this);
}

std::string CalibrationConstantsFunctionalTOF2TemperatureCompensation::Deserialize(std::string text) {
    const char* const owner = "CalibrationConstantsFunctionalTOF2TemperatureCompensation::Deserialize";
    const TOF2Text tof2 = readTOF2Text(text, owner);
    // Both parts are parsed before either is applied. If the compensation part throws, the TOF2
    // coefficients are unchanged too, and the object never mixes new coefficients with old
    // temperatures.
    const CompensationText compensation = readCompensationText(tof2.rest, owner);
    applyTOF2Text(tof2);
    applyCompensationText(compensation);
    return compensation.rest;
}

// Gives two dumps in a row: the TOF2 one under the base class name, then the compensation data
// under this class's name.
std::string CalibrationConstantsFunctionalTOF2TemperatureCompensation::ToString() const {
    return CalibrationConstantsFunctionalTOF2::ToString() + compensationDump(kClassName, " ");
}

}}} // namespace mivo::calibration::Constants
