// Peak-width conversions through the position conversions of any transformator.
#include "calibration-core/transformation/PeakWidths.h"

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <cmath>

namespace mivo { namespace calibration {

double dIndexWidthToMassWidth(const ICalibrationTransformator& transformator, double mass, double dindexWidth) {
    const double d = transformator.MassToDIndex(mass);
    const double half = dindexWidth * 0.5;
    double lo = d - half;
    double hi = half + d;
    // Shifting keeps the full width: index 2 with width 10 gives -3 to 7, which becomes 0 to 10.
    // The upper end has to move first, while lo still holds the negative overhang.
    if (0 > lo) {
        hi = hi - lo;
        lo = 0;
    }
    const double mLo = transformator.DIndexToMass(lo);
    const double mHi = transformator.DIndexToMass(hi);
    // The absolute value keeps the width from turning negative, whichever end has the larger mass.
    return std::fabs(mHi - mLo);
}

double massWidthToDIndexWidth(const ICalibrationTransformator& transformator, double mass, double massWidth) {
    const double half = massWidth * 0.5;
    double lo = mass - half;
    double hi = half + mass;
    const double m0 = transformator.IndexToMass(0);
    // With index 0 at m/z 100, a peak at 101 and width 4, the window 99 to 103 becomes 100 to 104.
    if (m0 >= lo) {
        // The full width from index 0, not twice the half.
        lo = transformator.IndexToMass(0);
        hi = transformator.IndexToMass(0) + massWidth;
    }
    const double dLo = transformator.MassToDIndex(lo);
    const double dHi = transformator.MassToDIndex(hi);
    return std::fabs(dHi - dLo);
}

}} // namespace mivo::calibration
