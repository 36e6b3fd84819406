// The legacy linear calibration block (_LINEAR_CAL_PARAM, 16 bytes, blob type
// 4098) filled from a transformator: c0 and c1 of the linear functional
// constants; the physical constants are not stored.
// The tests read it back with hand-placed offsets (tests/calibration-core/LinearTransformatorTest.cpp).
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

namespace mivo { namespace calibration { namespace Transformation {

constexpr unsigned short kLinearBlobTypeId = 4098;

// block arrives zeroed; functional constants that are not linear ones raise std::invalid_argument.
void fillLinearCalibrationBlock(unsigned char (&block)[16], const ICalibrationTransformator& transformator);

}}} // namespace mivo::calibration::Transformation
