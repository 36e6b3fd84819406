// FTMS1356 functional constants: calib-mode checks, equality, text form and dump.
#include "calibration-core/constants/ftms/CalibrationConstantsFunctionalFTMS1356.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"
#include "calibration-core/constants/ftms/FTMSFunctionalText.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <ostream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Constants {

namespace {

// Limits the calib mode to 1, 3, 5 and 6 and keeps alpha, beta and freq high in the quadratic
// holder as c2, c0 and c1. Unlike in the FTMS04 constants, beta is stored without a change of
// sign. The constructors derive the quadratic flag from the mode, but afterwards it is a value of
// its own, which is why the comparison and the text form carry it separately.
bool isFTMS1356Mode(int calibMode) {
    return calibMode == 1 || calibMode == 3 || calibMode == 5 || calibMode == 6;
}

// Raising from the member initialiser leaves no object with a bad mode behind.
int checkedConstructorMode(int calibMode) {
    if (!isFTMS1356Mode(calibMode))
        MIVO_THROW(std::invalid_argument(
            "CalibrationConstantsFunctionalFTMS1356 c'tor: Invalid FTMS Mode: 1, 3, 5 and 6 are valid"));
    return calibMode;
}

} // namespace

CalibrationConstantsFunctionalFTMS1356::CalibrationConstantsFunctionalFTMS1356()
    : QuadraticFunctionalConstants(0.0, 1.0, 0.0), FTMSFunctionalConstantsBase(1) {
    // The holder's constructor sets the flag to true, which does not fit the default mode 1, so it
    // is cleared here.
    SetPlainQuadratic(false);
}

// The arguments do not come in the holder's order: alpha 2, beta 3 and freq high 5 become c2 = 2,
// c0 = 3 and c1 = 5. With mode 6 the flag is then true, with mode 5 false.
CalibrationConstantsFunctionalFTMS1356::CalibrationConstantsFunctionalFTMS1356(double alpha, double beta,
                                                                               double freqHigh, int calibMode)
    : QuadraticFunctionalConstants(beta, freqHigh, alpha),
      FTMSFunctionalConstantsBase(checkedConstructorMode(calibMode)) {
    SetPlainQuadratic(calibMode == 3 || calibMode == 6);
}

void CalibrationConstantsFunctionalFTMS1356::SetCalibMode(const int& calibMode) {
    if (!isFTMS1356Mode(calibMode))
        MIVO_THROW(std::invalid_argument(
            "CalibrationConstantsFunctionalFTMS1356::SetCalibMode: Invalid FTMS Mode: 1, 3, 5 and 6 are valid"));
    // Stores the mode alone and leaves the quadratic flag as it is, so the flag that Deserialize
    // sets just before this call is not overwritten.
    storeCalibMode(calibMode);
}

// A null pointer or another family's constants give false. The flag is compared besides the mode
// because equal modes do not imply equal flags.
bool CalibrationConstantsFunctionalFTMS1356::IsEqual(ICalibrationConstantsFunctionalPtr other) const {
    const ICalibrationConstantsFunctionalFTMS1356Ptr ftms =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(other);
    if (!ftms)
        return false;
    return nearlyEqual(GetC2(), ftms->GetC2()) && nearlyEqual(GetC0(), ftms->GetC0()) &&
           nearlyEqual(GetC1(), ftms->GetC1()) && GetFtmsRawMode() == ftms->GetFtmsRawMode() &&
           GetCalibMode() == ftms->GetCalibMode() && IsPlainQuadratic() == ftms->IsPlainQuadratic();
}

void CalibrationConstantsFunctionalFTMS1356::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    // The bool is written as 1 or 0, the form Deserialize compares with. Alpha 0.5, beta 2, freq
    // high 1000 and a set flag give 0.5 2 1000 1. The calib mode and raw mode are not among these
    // values.
    writer.value(GetC2()).value(GetC0()).value(GetC1()).value(IsPlainQuadratic());
    writer.appendTo(out);
}

std::string CalibrationConstantsFunctionalFTMS1356::Deserialize(std::string text) {
    const FTMSFunctionalText read = readFTMSFunctionalText(text, "CalibrationConstantsFunctionalFTMS1356::Deserialize");
    SetC2(read.alpha);
    SetC0(read.beta);
    SetC1(read.freqHigh);
    // Only a 1 sets the flag; any other number clears it.
    SetQuadraticFlag(read.quadraticFlag == 1);
    SetCalibMode(read.calibMode);
    SetFtmsRawMode(read.ftmsRawMode);
    return read.rest;
}

// The quadratic flag is not shown, so two objects that differ only in it have the same dump
// although IsEqual tells them apart.
std::string CalibrationConstantsFunctionalFTMS1356::ToString() const {
    std::ostringstream os = makeDumpStream();
    os << "\tCalibrationConstantsFunctionalFTMS1356[ " << std::endl;
    os << "\t\talpha = " << GetC2() << ", beta = " << GetC0() << ", freq high = " << GetC1()
       << ", calib mode = " << GetCalibMode() << ", ftms raw mode = " << GetFtmsRawMode();
    os << "\t] " << std::endl;
    return os.str();
}

}}} // namespace mivo::calibration::Constants
