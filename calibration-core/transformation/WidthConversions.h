// Peak-width conversions shared by every transformator and decorator: a width
// in fractional indices at an m/z to a width in m/z and back, measured through
// the object's own (virtual) position conversions.
#pragma once

namespace mivo { namespace calibration {

class ICalibrationTransformator;

// The index window centred on the mass's fractional index; a window reaching
// below index 0 is moved up to start at 0, keeping its width. Never negative.
double dindexWidthToMassWidth(const ICalibrationTransformator& t, double mass, double dindexWidth);

// The m/z window centred on mass; a window whose lower end lies at or below the
// m/z of index 0 becomes [m(0), m(0) + width]. Never negative.
double massWidthToDIndexWidth(const ICalibrationTransformator& t, double mass, double massWidth);

}} // namespace mivo::calibration
