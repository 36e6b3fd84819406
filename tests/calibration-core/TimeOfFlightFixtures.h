// Constants of the time-of-flight transformator tests: makers that take c1 in
// the computation form the formulas use.
#pragma once

#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1TemperatureCompensation.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2TemperatureCompensation.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace mivo { namespace test {

// Shortens the interface that supplies TEMPERATURES_MEASURED to the two compensated makers.
typedef calibration::ICalibrationConstantsFunctionalTemperatureCompensation TC;

// c1 in computation units; the constants store 1e12 / c1.
inline calibration::ICalibrationConstantsFunctionalTOF1Ptr tof1(double c0, double c1, double c2) {
    // A c1 of 400 is stored as 1e12 / 400 = 2.5e9, while c0 and c2 pass through unchanged. Do not
    // pass an already inverted value here, or it is inverted twice.
    return boost::make_shared<calibration::Constants::CalibrationConstantsFunctionalTOF1>(c0, 1e12 / c1, c2);
}
inline calibration::ICalibrationConstantsFunctionalTOF1Ptr tof1Compensated(double c0, double c1, double c2) {
    return boost::make_shared<calibration::Constants::CalibrationConstantsFunctionalTOF1TemperatureCompensation>(
        c0, 1e12 / c1, c2, std::vector<double>{25.5, 26.0}, std::vector<double>{1.0, 2.0}, TC::TEMPERATURES_MEASURED);
}
// The defaults of 0 for c3 and dm let a test of the simpler models name just the first three
// coefficients.
inline calibration::ICalibrationConstantsFunctionalTOF2Ptr tof2(double c0, double c1, double c2, double c3 = 0,
                                                                 double dm = 0) {
    return boost::make_shared<calibration::Constants::CalibrationConstantsFunctionalTOF2>(c0, 1e12 / c1, c2, c3, dm);
}
inline calibration::ICalibrationConstantsFunctionalTOF2Ptr tof2Compensated(double c0, double c1, double c2,
                                                                            double c3 = 0, double dm = 0) {
    // The five coefficients, c3 and dm included, come before the temperature vectors; the TOF1
    // counterpart has three there.
    return boost::make_shared<calibration::Constants::CalibrationConstantsFunctionalTOF2TemperatureCompensation>(
        c0, 1e12 / c1, c2, c3, dm, std::vector<double>{25.5, 26.0}, std::vector<double>{1.0, 2.0},
        TC::TEMPERATURES_MEASURED);
}
// Time delay 0 and time base 1 unless given: index and time coincide.
inline calibration::ICalibrationConstantsPhysicalTOFPtr tofPhysical(double delay = 0, double base = 1) {
    // A delay of 10 with a base of 0.001, for example, spreads a million indices over times 10 to
    // 1010.
    return boost::make_shared<calibration::Constants::CalibrationConstantsPhysicalTOF>(delay, base);
}

}} // namespace mivo::test
