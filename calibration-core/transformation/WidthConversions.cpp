// The two width conversions, on top of the object's position conversions.
#include "calibration-core/transformation/WidthConversions.h"

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <cmath>

namespace mivo { namespace calibration {

// Both functions turn the width into a window around the mass, move a window that starts below
// index 0 upward, convert its two ends and return their distance, so the result can depend on
// where the mass lies.
double dindexWidthToMassWidth(const ICalibrationTransformator& t, double mass, double dindexWidth) {
    const double d = t.MassToDIndex(mass);
    const double half = dindexWidth * 0.5;
    double lo = d - half;
    double hi = half + d;
    if (0 > lo) {
        // The upper end must move before lo is cleared: d 3 and width 10 give -2 to 8, then 0 to
        // 10.
        hi = hi - lo;
        lo = 0;
    }
    const double massLo = t.DIndexToMass(lo);
    const double massHi = t.DIndexToMass(hi);
    return std::fabs(massHi - massLo);
}

double massWidthToDIndexWidth(const ICalibrationTransformator& t, double mass, double massWidth) {
    const double half = massWidth * 0.5;
    double lo = mass - half;
    double hi = half + mass;
    if (t.IndexToMass(0) >= lo) {
        lo = t.IndexToMass(0);
        hi = t.IndexToMass(0) + massWidth;
    }
    const double dLo = t.MassToDIndex(lo);
    const double dHi = t.MassToDIndex(hi);
    return std::fabs(dHi - dLo);
}

}} // namespace mivo::calibration
