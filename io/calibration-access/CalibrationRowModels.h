// The row models of "calibration.sqlite": one fetched m/z calibration row, read from
// its first coefficient column s, becomes the transformator of its model type.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibration-access/CalibrationTableReader.h"

namespace mivo { namespace io { namespace calibration {

using mivo::calibration::ICalibrationTransformatorPtr;

// Type 1: quadratic TOF when c3 and c4 are exactly 0.0, else cubic TOF2 (c4 is its dm).
ICalibrationTransformatorPtr makeTofTrafoFromRow(const CalibrationRow& row, int s, double timeDelay, double timeBase);
// Type 2: quadratic TOF with the high-precision correction of the row.
ICalibrationTransformatorPtr makeTofHpcTrafoFromRow(const CalibrationRow& row, int s, double timeDelay, double timeBase);
// Type 3: ion trap, linear when c2 is 0.0.
ICalibrationTransformatorPtr makeVindrelTrafoFromRow(const CalibrationRow& row, int s);
ICalibrationTransformatorPtr makeFtms04TrafoFromRow(const CalibrationRow& row, int s);
ICalibrationTransformatorPtr makeFtms1356TrafoFromRow(const CalibrationRow& row, int s);

}}} // namespace mivo::io::calibration
