// The row models of "calibration.sqlite": one fetched m/z calibration row, read from
// its first coefficient column s, becomes the transformator of its model type.
#pragma once

#include "io/calibration-access/MzTrafoModels.h"
#include "sqlite/CppSQLite3.h"

namespace mivo { namespace io { namespace calibration {

// Type 1: quadratic TOF when c3 and c4 are exactly 0.0, else cubic TOF2 (c4 is its dm).
ICalibrationTransformatorPtr makeTofTrafoFromRow(CppSQLite3Query& row, int s, double timeDelay, double timeBase,
                                                 const MzTrafoModels& models);
// Type 2: quadratic TOF with the high-precision correction of the row.
ICalibrationTransformatorPtr makeTofHpcTrafoFromRow(CppSQLite3Query& row, int s, double timeDelay,
                                                    double timeBase, const MzTrafoModels& models);
// Type 3: ion trap, linear when c2 is 0.0.
ICalibrationTransformatorPtr makeVindrelTrafoFromRow(CppSQLite3Query& row, int s, const MzTrafoModels& models);
ICalibrationTransformatorPtr makeFtms04TrafoFromRow(CppSQLite3Query& row, int s, const MzTrafoModels& models);
ICalibrationTransformatorPtr makeFtms1356TrafoFromRow(CppSQLite3Query& row, int s, const MzTrafoModels& models);

}}} // namespace mivo::io::calibration
