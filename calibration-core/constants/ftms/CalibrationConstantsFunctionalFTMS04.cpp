// FTMS04 functional constants: calib-mode check, equality, text form and dump.
#include "calibration-core/constants/ftms/CalibrationConstantsFunctionalFTMS04.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"
#include "calibration-core/constants/ftms/FTMSFunctionalText.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <ostream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Constants {

// Keeps beta and freq high in the linear holder, beta with its sign turned: a beta of 2.5 is
// stored as c0 = -2.5 and GetBeta turns it back. The constructors therefore negate beta just as
// SetBeta does. LinearFunctionalConstants is a virtual base, so a class derived from this one has
// to initialise it itself; otherwise it starts with c0 = 0 and c1 = 1, whatever is passed here.
CalibrationConstantsFunctionalFTMS04::CalibrationConstantsFunctionalFTMS04()
    : LinearFunctionalConstants(0.0, 1.0), FTMSFunctionalConstantsBase(0) {}

CalibrationConstantsFunctionalFTMS04::CalibrationConstantsFunctionalFTMS04(double beta, double freqHigh)
    : LinearFunctionalConstants(-beta, freqHigh), FTMSFunctionalConstantsBase(0) {}

CalibrationConstantsFunctionalFTMS04::CalibrationConstantsFunctionalFTMS04(double beta, double freqHigh, int calibMode)
    : LinearFunctionalConstants(-beta, freqHigh), FTMSFunctionalConstantsBase(calibMode) {}

void CalibrationConstantsFunctionalFTMS04::SetCalibMode(const int& calibMode) {
    if (calibMode != 0 && calibMode != 4)
        MIVO_THROW(std::invalid_argument(
            "CalibrationConstantsFunctionalFTMS04::SetCalibMode: Invalid FTMS mode: 0 or 4 are possible"));
    storeCalibMode(calibMode);
}

// A null pointer or constants of another family fail the cast and compare as unequal. The
// coefficients are compared through nearlyEqual, the two modes exactly.
bool CalibrationConstantsFunctionalFTMS04::IsEqual(ICalibrationConstantsFunctionalPtr other) const {
    const ICalibrationConstantsFunctionalFTMS04Ptr ftms =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(other);
    if (!ftms)
        return false;
    return nearlyEqual(GetBeta(), ftms->GetBeta()) && nearlyEqual(GetFreqHigh(), ftms->GetFreqHigh()) &&
           GetCalibMode() == ftms->GetCalibMode() && GetFtmsRawMode() == ftms->GetFtmsRawMode();
}

void CalibrationConstantsFunctionalFTMS04::Serialize(std::string& out) const {
    ConstantsTextWriter writer;
    // The two zeros stand where the FTMS1356 constants write alpha and their quadratic flag, so
    // readFTMSFunctionalText can serve both families. Beta 2.5 and freq high 1000 give the text 0
    // 2.5 1000 0.
    writer.value(0).value(GetBeta()).value(GetFreqHigh()).value(0);
    writer.appendTo(out);
}

std::string CalibrationConstantsFunctionalFTMS04::Deserialize(std::string text) {
    const FTMSFunctionalText read = readFTMSFunctionalText(text, "CalibrationConstantsFunctionalFTMS04::Deserialize");
    // The text holds beta itself, not c0, so it has to go in through SetBeta; SetC0 would store it
    // with the wrong sign.
    SetBeta(read.beta);
    SetFreqHigh(read.freqHigh);
    SetCalibMode(read.calibMode);
    SetFtmsRawMode(read.ftmsRawMode);
    return read.rest;
}

// For reading by people only: with six significant digits a freq high of 1234567.8 shows as
// 1.23457e+06, so values cannot be restored from it.
std::string CalibrationConstantsFunctionalFTMS04::ToString() const {
    std::ostringstream os = makeDumpStream();
    os << "\tCalibrationConstantsFunctionalFTMS04[ " << std::endl;
    os << "\t\tbeta = " << GetBeta() << ", freq high = " << GetFreqHigh() << ", calib mode = " << GetCalibMode()
       << ", ftms raw mode = " << GetFtmsRawMode() << std::endl;
    os << "\t] " << std::endl;
    return os.str();
}

}}} // namespace mivo::calibration::Constants
