// The legacy FTMS calibration block (_FTMS_CAL_PARAM, 56 bytes, blob type 257)
// filled from an FTMS transformator: the functional calib and raw modes and
// coefficients by calib mode, the physical band and size.
// The tests read it back with hand-placed offsets (tests/calibration-core/FTMSTransformatorTest.cpp).
#pragma once

#include "calibration-core/transformation/ftms/ICalibrationTransformatorFTMS.h"

namespace mivo { namespace calibration { namespace Transformation {

constexpr unsigned short kFTMSBlobTypeId = 257;
constexpr unsigned short kFTMSFlaggedBlobTypeId = 258;

// block arrives zeroed. Physical constants that are not FTMS ones and calib
// modes outside 0..6 raise std::invalid_argument, calib mode 2 std::runtime_error;
// the block may then be partly filled. Modes 3 and 6 are written.
void fillFTMSCalibrationBlock(unsigned char (&block)[56], const ICalibrationTransformatorFTMS& transformator);

}}} // namespace mivo::calibration::Transformation
