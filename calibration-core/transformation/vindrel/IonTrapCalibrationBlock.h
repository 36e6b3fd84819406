// The legacy ion-trap calibration block (_ION_TRAP_CAL_PARAM, 40 bytes, blob
// type 4097) filled from a transformator: c0, c1, c2 of the Vindrel functional
// constants, begin raw mass and measurements per raw mass of the physical ones.
// The tests read it back with hand-placed offsets (tests/calibration-core/VindrelTransformatorTest.cpp).
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

namespace mivo { namespace calibration { namespace Transformation {

constexpr unsigned short kIonTrapBlobTypeId = 4097;

// block arrives zeroed; constants of another family raise std::invalid_argument.
void fillIonTrapCalibrationBlock(unsigned char (&block)[40], const ICalibrationTransformator& transformator);

}}} // namespace mivo::calibration::Transformation
