// The legacy calibration blocks of the TOF/TOF models as their blob writers
// append them: type 7 (TELM1: fixed part, TELM coefficients) and type 8 (TELM2:
// fixed part, global and parent polynomial records, VC0 coefficients). Both
// begin with the TOF record, of which only time delay and time base are filled.
// The tests read them back with tests/calibration-core/LegacyBlockReads.h.
#pragma once

#include "calibration-core/transformation/telm/ICalibrationTransformatorTELM.h"

#include <cstddef>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

constexpr std::size_t kTelmBlockFixedSize = 104;
constexpr std::size_t kTelm2BlockFixedSize = 100;
constexpr std::size_t kPolynomialRecordFixedSize = 32;

// Physical constants that are not of the TOF family raise std::invalid_argument
// "Physical constants not of type ICalibrationConstantsPhysicalTOF."; more
// coefficients or records than a 16-bit count holds raise std::invalid_argument.
void appendTelmCalibrationBlock(const ICalibrationTransformatorTELM& transformator, std::vector<unsigned char>& blob);
void appendTelm2CalibrationBlock(const ICalibrationTransformatorTELM& transformator, std::vector<unsigned char>& blob);

}}} // namespace mivo::calibration::Transformation
