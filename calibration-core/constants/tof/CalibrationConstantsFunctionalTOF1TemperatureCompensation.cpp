// Temperature-compensated TOF1 constants: adaptation to a reference, equality,
// text form and dump, around the held TOF1 constants.
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1TemperatureCompensation.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/Clone.h"
#include "calibration-core/InterfaceCast.h"
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1.h"
#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration { namespace Constants {

namespace {

// Wraps a held TOF1 object, which carries the coefficients, and adds measured temperatures,
// correction factors and a compensation mode. Equality, text and dump first use the held object
// and then deal with the compensation part. AdaptToReference replaces the coefficients by those of
// a reference, with c1 and c2 scaled by a factor found from the temperatures.
const char* const kClassName = "CalibrationConstantsFunctionalTOF1TemperatureCompensation";

// The adaptation goes on without error, as stored calibrations expect, but a
// reference that was not applied must not pass unnoticed.
void warnListsDoNotMatch(std::size_t measured, std::size_t reference, std::size_t factors) {
    // Created at the first warning and then reused; the language makes this initialisation safe
    // when several threads arrive together.
    static const logging::Logger logger =
        logging::Logger::getLogger("mivo.calibration_core.CalibrationConstantsFunctionalTOF1TemperatureCompensation");
    logging::LogRecord(logger, logging::Level::WARN)
        << "AdaptToReference: parameter vectors have inappropriate size, coefficients left unchanged: "
        << "m_measTemp.size() = " << measured << ", referenceTemperatures.size() = " << reference
        << ", temperatureFactors.size() = " << factors;
}

} // namespace

// The held constants are built without a calibration mode and therefore start with -1.
CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double storedC1, double c2, const std::vector<double>& temperatures,
    const std::vector<double>& correctionFactors, ENUM_TEMPERATURE_COMPENSATION_MODE mode)
    : TemperatureCompensationData(temperatures, correctionFactors, mode),
      TOF1HeldForm(boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, storedC1, c2)) {}

// Starts with an empty list of correction factors; AdaptToReference receives its factors as an
// argument.
CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double storedC1, double c2, const std::vector<double>& temperatures,
    ENUM_TEMPERATURE_COMPENSATION_MODE mode)
    : TemperatureCompensationData(temperatures, std::vector<double>(), mode),
      TOF1HeldForm(boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, storedC1, c2)) {}

// Clones the held constants instead of copying the pointer. With a shared object, adapting one
// copy to a reference would also change the coefficients of the other. Clone relies on this
// constructor for its independent result.
CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    const CalibrationConstantsFunctionalTOF1TemperatureCompensation& other)
    : TemperatureCompensationData(other),
      TOF1HeldForm(calibration::Clone<ICalibrationConstantsFunctionalTOF1>(other.m_tof1)), TOFComputationView(other) {}

boost::shared_ptr<ICloneable> CalibrationConstantsFunctionalTOF1TemperatureCompensation::Clone() const {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(*this);
}

int CalibrationConstantsFunctionalTOF1TemperatureCompensation::GetCalibrationStrategy() const {
    return CalibrationStrategy::TOF_TEMPERATURE_COMPENSATED;
}

bool CalibrationConstantsFunctionalTOF1TemperatureCompensation::IsEqual(
    ICalibrationConstantsFunctionalPtr other) const {
    const ICalibrationConstantsFunctionalTemperatureCompensationPtr compensated =
        interfacePointerCast<ICalibrationConstantsFunctionalTemperatureCompensation>(other);
    if (!compensated)
        return false;
    // The held object compares coefficients and calibration mode, reading them from other through
    // the TOF1 interface.
    if (!m_tof1->IsEqual(other) || GetCompensationMode() != compensated->GetCompensationMode())
        return false;
    // Temperatures must match exactly, in number, order and value, while the coefficients are
    // compared with nearlyEqual. Correction factors are not compared here.
    return m_measTemp == compensated->GetTemperatures();
}

void CalibrationConstantsFunctionalTOF1TemperatureCompensation::AdaptToReference(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr referenceConstants,
    std::vector<double> referenceTemperatures, std::vector<double> temperatureFactors) {
    // The TOF1 interface is tested first because other families, such as the FTMS modes 1, 3, 5
    // and 6, offer the quadratic view too and would otherwise be accepted. The values are then
    // taken from the quadratic view, where c1 is in computation form.
    const ICalibrationConstantsFunctionalComputationQuadraticPtr reference =
        interfacePointerCast<ICalibrationConstantsFunctionalTOF1>(referenceConstants)
            ? interfacePointerCast<ICalibrationConstantsFunctionalComputationQuadratic>(referenceConstants)
            : ICalibrationConstantsFunctionalComputationQuadraticPtr();
    if (!reference)
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::"
                                         "CalibrationConstantsFunctionalTOF1TemperatureCompensation::AdaptToReference: "
                                         "referenceConstants is not of type ICalibrationConstantsFunctionalTOF1"));
    if (m_measTemp.empty())
        MIVO_THROW(std::runtime_error(
            "CalibrationConstantsFunctionalTOF1TemperatureCompensation::AdaptToReference: empty temperatures vector"));
    // Comes after the two checks that raise, so a refused call does not mark the object. It comes
    // before the list check, so lists that do not match still mark it, although the coefficients
    // stay as they were.
    markAdapted();
    if (!matchesMeasured(referenceTemperatures, temperatureFactors)) {
        warnListsDoNotMatch(m_measTemp.size(), referenceTemperatures.size(), temperatureFactors.size());
        return;
    }
    const double f = correctionFactor(referenceTemperatures, temperatureFactors,
                                      "CalibrationConstantsFunctionalTOF1TemperatureCompensation::AdaptToReference");
    // Selects the computation setters, which convert c1 for storage. The TOF1 setters would take
    // the scaled value as an already stored c1.
    ICalibrationConstantsFunctionalComputationQuadratic& view = *this;
    view.SetC0(reference->GetC0());
    // The factor applies to c1 and c2 in computation form, while c0 is taken over unscaled. With f
    // = 1.25, a reference c1 of 2 becomes 1.6 and a c2 of 0.5 becomes 0.4.
    view.SetC1(reference->GetC1() / f);
    view.SetC2(reference->GetC2() / f);
}

void CalibrationConstantsFunctionalTOF1TemperatureCompensation::Serialize(std::string& out) const {
    // The TOF1 text must come first, since Deserialize lets the held constants read their part and
    // looks for the compensation data in what they leave over.
    interfacePointerCast<ICalibrationSerializationConstants>(m_tof1)->Serialize(out);
    appendCompensationText(out, *this);
}

std::string CalibrationConstantsFunctionalTOF1TemperatureCompensation::Deserialize(std::string text) {
    // Read into a copy first, so that a damaged tail leaves this object as it was.
    const ICalibrationConstantsFunctionalTOF1Ptr tof1 = calibration::Clone<ICalibrationConstantsFunctionalTOF1>(m_tof1);
    // Takes c0, stored c1, c2 and the calibration mode from the text, so the mode read here
    // replaces the one the clone brought along.
    const std::string rest = interfacePointerCast<ICalibrationDeserializationConstants>(tof1)->Deserialize(text);
    const CompensationText read =
        readCompensationText(rest, "CalibrationConstantsFunctionalTOF1TemperatureCompensation::Deserialize");
    // Both parts have been read by now. The held object is replaced, not overwritten, and the
    // compensation data follows so that both come from the same text.
    m_tof1 = tof1;
    applyCompensationText(read);
    return read.rest;
}

std::string CalibrationConstantsFunctionalTOF1TemperatureCompensation::ToString() const {
    // The dump of the held constants comes first and shows c1 as stored, together with its
    // converted value.
    return m_tof1->ToString() + compensationDump(kClassName, ", ");
}

}}} // namespace mivo::calibration::Constants
