// Makers of constants objects: each builds one object of a constants class and
// hands it out as a shared pointer to its family interface.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsPhysicalFTMS.h"
#include "calibration-core/constants/linear/ICalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/ICalibrationConstantsPhysicalTOF.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"
#include "calibration-core/constants/vindrel/ICalibrationConstantsFunctionalVindrel.h"
#include "calibration-core/constants/vindrel/ICalibrationConstantsPhysicalVindrel.h"

#include <vector>

namespace mivo { namespace calibration {

// Declares how users obtain constants objects while seeing only the interfaces, with the concrete
// classes included by the implementation alone. The function name selects the class, and within
// one name the number of arguments selects the constructor. The alias at the top shortens the name
// of the mode enumeration nested in the temperature compensation interface; it is the same type,
// so values of either spelling are interchangeable.
typedef ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE
    TemperatureCompensationMode;

// c1 of the TOF families is always in the stored form.
ICalibrationConstantsFunctionalTOF1Ptr createConstantsFunctionalTOF1();
ICalibrationConstantsFunctionalTOF1Ptr createConstantsFunctionalTOF1(double c0, double c1, double c2);
// Kept as an overload of its own: giving calibMode a default value here would make a call with
// three arguments ambiguous with the declaration above.
ICalibrationConstantsFunctionalTOF1Ptr createConstantsFunctionalTOF1(double c0, double c1, double c2, int calibMode);

ICalibrationConstantsPhysicalTOFPtr createConstantsPhysicalTOF();
// A maker with values replaces the empty maker followed by setting them; both return the same
// interface type, so code using the object need not know which was called.
ICalibrationConstantsPhysicalTOFPtr createConstantsPhysicalTOF(double timeDelay, double timeBase);

// Neither linear maker accepts values, so a caller cannot state any at construction.
ICalibrationConstantsFunctionalLinearPtr createConstantsFunctionalLinear();
ICalibrationConstantsPhysicalLinearPtr createConstantsPhysicalLinear();

ICalibrationConstantsFunctionalVindrelPtr createConstantsFunctionalVindrel();
ICalibrationConstantsFunctionalVindrelPtr createConstantsFunctionalVindrel(double c0, double c1, double c2);
ICalibrationConstantsPhysicalVindrelPtr createConstantsPhysicalVindrel();
ICalibrationConstantsPhysicalVindrelPtr createConstantsPhysicalVindrel(double beginRawMass,
                                                                       double measurementsPerRawMass);

// Six arguments, with the factors before the mode. Dropping the factors gives the five-argument
// form below, where the mode directly follows the temperatures.
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, const std::vector<double>& temperatures,
    const std::vector<double>& correctionFactors, TemperatureCompensationMode mode);
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, const std::vector<double>& temperatures, TemperatureCompensationMode mode);

ICalibrationConstantsFunctionalTOF2Ptr createConstantsFunctionalTOF2();
// Five doubles in a row give the compiler nothing to check the order by; dm is last, after the
// four coefficients.
ICalibrationConstantsFunctionalTOF2Ptr createConstantsFunctionalTOF2(double c0, double c1, double c2, double c3,
                                                                     double dm);

// Returns the interface shared with the TOF1 variant, so both kinds can be held in one variable or
// container.
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF2TemperatureCompensation();
ICalibrationConstantsFunctionalTemperatureCompensationPtr createConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, const std::vector<double>& temperatures,
    const std::vector<double>& correctionFactors, TemperatureCompensationMode mode);
// Seven arguments against eight for the form with factors, so the two cannot be confused in a
// call.
ICalibrationConstantsFunctionalTemperatureCompensationPtr
createConstantsFunctionalTOF2TemperatureCompensation(double c0, double c1, double c2, double c3, double dm,
                                                     const std::vector<double>& temperatures,
                                                     TemperatureCompensationMode mode);

ICalibrationConstantsFunctionalFTMS04Ptr createConstantsFunctionalFTMS04();
ICalibrationConstantsFunctionalFTMS04Ptr createConstantsFunctionalFTMS04(double beta, double freqHigh);
// The third argument is the mode, not another coefficient; a call such as (beta, freqHigh, 1)
// selects this form, while two arguments select the one above.
ICalibrationConstantsFunctionalFTMS04Ptr createConstantsFunctionalFTMS04(double beta, double freqHigh, int calibMode);

ICalibrationConstantsFunctionalFTMS1356Ptr createConstantsFunctionalFTMS1356();
// There is no form with values but without calibMode, unlike FTMS04, so code moved from one family
// to the other has to supply both alpha and a mode.
ICalibrationConstantsFunctionalFTMS1356Ptr createConstantsFunctionalFTMS1356(double alpha, double beta, double freqHigh,
                                                                             int calibMode);

ICalibrationConstantsPhysicalFTMSPtr createConstantsPhysicalFTMS();
// Low frequency and width come before the count; as int and double convert into each other
// implicitly, a wrong order would still compile.
ICalibrationConstantsPhysicalFTMSPtr createConstantsPhysicalFTMS(double freqLow, double freqWidth, int size);

}} // namespace mivo::calibration
