// Peak-width conversions shared by every model and decorator: a width in
// fractional indices to a width in m/z and back, computed through the object's
// own position conversions so that the width follows its (possibly corrected) axis.
#pragma once

namespace mivo { namespace calibration {

class ICalibrationTransformator;

// A window of the width centred on the peak's fractional index, moved up to
// start at index 0 when it would start below.
double dIndexWidthToMassWidth(const ICalibrationTransformator& transformator, double mass, double dindexWidth);

// A window of the width centred on the m/z, moved to start at the m/z of index 0
// when its lower end lies at or below it.
double massWidthToDIndexWidth(const ICalibrationTransformator& transformator, double mass, double massWidth);

}} // namespace mivo::calibration
