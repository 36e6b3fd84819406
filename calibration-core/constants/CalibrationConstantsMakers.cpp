// The makers: the one place that names the concrete constants classes for
// their users.
#include "calibration-core/constants/CalibrationConstantsMakers.h"

#include "calibration-core/constants/ftms/CalibrationConstantsFunctionalFTMS04.h"
#include "calibration-core/constants/ftms/CalibrationConstantsFunctionalFTMS1356.h"
#include "calibration-core/constants/ftms/CalibrationConstantsPhysicalFTMS.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/linear/CalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1TemperatureCompensation.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2TemperatureCompensation.h"
#include "calibration-core/constants/vindrel/CalibrationConstantsFunctionalVindrel.h"
#include "calibration-core/constants/vindrel/CalibrationConstantsPhysicalVindrel.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace calibration {

using namespace Constants;

// Builds calibration constants objects and returns them as pointers to their family interfaces, so
// that callers depend on no concrete class. Each maker passes its arguments on, unchecked and in
// order, to the constructor of one class; the makers keep no state, and two calls never share an
// object. The result is never empty: a failed allocation or a throwing constructor reaches the
// caller as an exception. Because the object is complete when it is returned, interfacePointerCast
// may be used on it to reach other interfaces.
ICalibrationConstantsFunctionalTOF1Ptr createConstantsFunctionalTOF1() {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1>();
}

// No mode is passed, so the object's calibration mode is whatever the three-argument constructor
// settles on. A caller that needs a particular mode uses the four-argument overload.
ICalibrationConstantsFunctionalTOF1Ptr createConstantsFunctionalTOF1(double c0, double c1, double c2) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, c1, c2);
}

// calibMode is the only integer here and comes last. A floating value in that place would be
// converted to int implicitly and lose its fraction, so 2.7 would arrive as 2.
ICalibrationConstantsFunctionalTOF1Ptr createConstantsFunctionalTOF1(double c0, double c1, double c2, int calibMode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, c1, c2, calibMode);
}

ICalibrationConstantsPhysicalTOFPtr createConstantsPhysicalTOF() {
    return boost::make_shared<CalibrationConstantsPhysicalTOF>();
}

// Both parameters are doubles, so a swapped pair still compiles; the order of delay, then base,
// must match in the declaration, here and in the constructor.
ICalibrationConstantsPhysicalTOFPtr createConstantsPhysicalTOF(double timeDelay, double timeBase) {
    return boost::make_shared<CalibrationConstantsPhysicalTOF>(timeDelay, timeBase);
}

// The linear family has only makers without arguments, both here and for its physical constants,
// so the starting values come from the default constructors alone.
ICalibrationConstantsFunctionalLinearPtr createConstantsFunctionalLinear() {
    return boost::make_shared<CalibrationConstantsFunctionalLinear>();
}

ICalibrationConstantsPhysicalLinearPtr createConstantsPhysicalLinear() {
    return boost::make_shared<CalibrationConstantsPhysicalLinear>();
}

ICalibrationConstantsFunctionalVindrelPtr createConstantsFunctionalVindrel() {
    return boost::make_shared<CalibrationConstantsFunctionalVindrel>();
}

// Takes the same three doubles as the TOF1 maker, and only the function name selects the class.
// The coefficients are passed on as given, with no conversion between the families.
ICalibrationConstantsFunctionalVindrelPtr createConstantsFunctionalVindrel(double c0, double c1, double c2) {
    return boost::make_shared<CalibrationConstantsFunctionalVindrel>(c0, c1, c2);
}

ICalibrationConstantsPhysicalVindrelPtr createConstantsPhysicalVindrel() {
    return boost::make_shared<CalibrationConstantsPhysicalVindrel>();
}

ICalibrationConstantsPhysicalVindrelPtr createConstantsPhysicalVindrel(double beginRawMass,
                                                                       double measurementsPerRawMass) {
    return boost::make_shared<CalibrationConstantsPhysicalVindrel>(beginRawMass, measurementsPerRawMass);
}

// The maker takes both vectors by reference and makes no copy of its own. It does not compare
// their lengths either, so any rule on matching temperatures with factors has to be kept by the
// constructor or the caller.
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, const std::vector<double>& temperatures,
    const std::vector<double>& correctionFactors, TemperatureCompensationMode mode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, temperatures,
                                                                                         correctionFactors, mode);
}

// Without correction factors a different constructor is chosen, one that receives the temperatures
// and the mode only. This is not the same call as passing an empty factor vector to the overload
// above.
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, const std::vector<double>& temperatures, TemperatureCompensationMode mode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, temperatures,
                                                                                         mode);
}

ICalibrationConstantsFunctionalTOF2Ptr createConstantsFunctionalTOF2() {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2>();
}

ICalibrationConstantsFunctionalTOF2Ptr createConstantsFunctionalTOF2(double c0, double c1, double c2, double c3,
                                                                     double dm) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2>(c0, c1, c2, c3, dm);
}

// Only the TOF2 variant can be made without arguments; the TOF1 variant needs at least its
// coefficients, temperatures and mode.
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF2TemperatureCompensation() {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>();
}

// The argument order extends the TOF1 form: c3 and dm stand between c2 and the temperatures. The
// result has the same interface type as the TOF1 variant, so the static type no longer tells which
// of the two classes was built.
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, const std::vector<double>& temperatures,
    const std::vector<double>& correctionFactors, TemperatureCompensationMode mode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(
        c0, c1, c2, c3, dm, temperatures, correctionFactors, mode);
}

ICalibrationConstantsFunctionalTemperatureCompensationPtr
createConstantsFunctionalTOF2TemperatureCompensation(double c0, double c1, double c2, double c3, double dm,
                                                     const std::vector<double>& temperatures,
                                                     TemperatureCompensationMode mode) {
    return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(c0, c1, c2, c3, dm,
                                                                                         temperatures, mode);
}

ICalibrationConstantsFunctionalFTMS04Ptr createConstantsFunctionalFTMS04() {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS04>();
}

// As with TOF1, leaving out calibMode hands the choice of mode to the constructor.
ICalibrationConstantsFunctionalFTMS04Ptr createConstantsFunctionalFTMS04(double beta, double freqHigh) {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS04>(beta, freqHigh);
}

ICalibrationConstantsFunctionalFTMS04Ptr createConstantsFunctionalFTMS04(double beta, double freqHigh, int calibMode) {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS04>(beta, freqHigh, calibMode);
}

ICalibrationConstantsFunctionalFTMS1356Ptr createConstantsFunctionalFTMS1356() {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS1356>();
}

// Apart from the empty form this is the only way to build this class here, so the mode must be
// stated whenever values are given. alpha comes first, which shifts beta and freqHigh one place
// against the FTMS04 maker.
ICalibrationConstantsFunctionalFTMS1356Ptr createConstantsFunctionalFTMS1356(double alpha, double beta, double freqHigh,
                                                                             int calibMode) {
    return boost::make_shared<CalibrationConstantsFunctionalFTMS1356>(alpha, beta, freqHigh, calibMode);
}

ICalibrationConstantsPhysicalFTMSPtr createConstantsPhysicalFTMS() {
    return boost::make_shared<CalibrationConstantsPhysicalFTMS>();
}

// size is an int between callers that otherwise deal in doubles: a fractional argument is cut to a
// whole number before the constructor sees it.
ICalibrationConstantsPhysicalFTMSPtr createConstantsPhysicalFTMS(double freqLow, double freqWidth, int size) {
    return boost::make_shared<CalibrationConstantsPhysicalFTMS>(freqLow, freqWidth, size);
}

}} // namespace mivo::calibration
