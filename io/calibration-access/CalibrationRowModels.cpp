// Row values to constants and models: NULL reads as 0, a column past the row's end
// fails with the wrapper's invalid-field-index error before anything is allocated for it.
#include "io/calibration-access/CalibrationRowModels.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"

#include <boost/make_shared.hpp>

#include <cstdint>
#include <vector>

namespace mivo { namespace io { namespace calibration {

namespace mc = mivo::calibration;
namespace mt = mivo::calibration::Transformation;

namespace {

// Reads from the fetched row directly, so the row must still stand on its record while a maker
// runs.
double realAt(const CalibrationRow& row, int column) { return row.columnDoubleOr(column, 0.0); }
int intAt(const CalibrationRow& row, int column) { return row.columnIntOr(column, 0); }

// The common part of both TOF makers. It takes columns s to s + 2 only and leaves the meaning of
// the later ones to the caller.
ICalibrationTransformatorPtr makeTofQuadratic(const CalibrationRow& row, int s, double timeDelay, double timeBase) {
    return boost::make_shared<mt::CalibrationTransformatorTOFQuadratic>(
        mc::createConstantsFunctionalTOF1(realAt(row, s), realAt(row, s + 1), realAt(row, s + 2)),
        mc::createConstantsPhysicalTOF(timeDelay, timeBase));
}

} // namespace

// Columns s to s + 4 must exist even for a quadratic row, because c3 and c4 are read before the
// model is chosen; a shorter row fails instead of counting as quadratic.
ICalibrationTransformatorPtr makeTofTrafoFromRow(const CalibrationRow& row, int s, double timeDelay, double timeBase) {
    const double c3 = realAt(row, s + 3), c4 = realAt(row, s + 4);
    // The exact comparison works for NULL columns, which read as exactly 0.0. One nonzero value is
    // enough for the cubic model: c3 = 0.0 with c4 = 1e-9 is cubic.
    if (c3 == 0.0 && c4 == 0.0)
        return makeTofQuadratic(row, s, timeDelay, timeBase);
    return boost::make_shared<mt::CalibrationTransformatorTOF2Cubic>(
        mc::createConstantsFunctionalTOF2(realAt(row, s), realAt(row, s + 1), realAt(row, s + 2), c3, c4),
        mc::createConstantsPhysicalTOF(timeDelay, timeBase));
}

// The row holds three TOF coefficients, h1 to h4, a count k and then k polynomial coefficients.
// With s = 4, h1 is column 7, k is column 11, and k = 3 reads columns 12 to 14.
ICalibrationTransformatorPtr makeTofHpcTrafoFromRow(const CalibrationRow& row, int s, double timeDelay, double timeBase) {
    // Built directly, not through makeTofTrafoFromRow, which would take h1 and h2 in columns s + 3
    // and s + 4 for c3 and c4.
    const ICalibrationTransformatorPtr tof = makeTofQuadratic(row, s, timeDelay, timeBase);
    const double h1 = realAt(row, s + 3), h2 = realAt(row, s + 4), h3 = realAt(row, s + 5), h4 = realAt(row, s + 6);
    // A NULL, zero or negative count skips the loop and gives a polynomial without coefficients.
    const int64_t k = row.columnInt64Or(s + 7, 0);
    std::vector<double> coefficients;
    // Each read is checked against the row first, so a huge k fails at the row's end.
    for (int64_t i = 0; i < k; ++i)
        coefficients.push_back(realAt(row, static_cast<int>(s + 8 + i)));
    const mc::ICalibrationPolynomialHPCPtr polynomial =
        boost::make_shared<mt::CalibrationPolynomialHPC>(coefficients, h1, h2, h3, h4);
    return boost::make_shared<mt::CalibrationTransformatorHPC>(tof, polynomial);
}

ICalibrationTransformatorPtr makeVindrelTrafoFromRow(const CalibrationRow& row, int s) {
    const double c2 = realAt(row, s + 2);
    const mc::ICalibrationConstantsFunctionalVindrelPtr functional =
        mc::createConstantsFunctionalVindrel(realAt(row, s), realAt(row, s + 1), c2);
    const mc::ICalibrationConstantsPhysicalVindrelPtr physical =
        mc::createConstantsPhysicalVindrel(realAt(row, s + 3), realAt(row, s + 4));
    // Both models get the same constants, c2 included; only the class differs. A NULL c2 selects
    // the linear one.
    if (c2 == 0.0)
        return boost::make_shared<mt::CalibrationTransformatorVindrelLinear>(functional, physical);
    return boost::make_shared<mt::CalibrationTransformatorVindrelQuadratic>(functional, physical);
}

ICalibrationTransformatorPtr makeFtms04TrafoFromRow(const CalibrationRow& row, int s) {
    const int mode = intAt(row, s);
    const double a = realAt(row, s + 1), b = realAt(row, s + 2), p1 = realAt(row, s + 3), p2 = realAt(row, s + 4);
    const int n = intAt(row, s + 5);
    // The mode comes first in the row but last in the call, and is passed on unchecked.
    return boost::make_shared<mt::CalibrationTransformatorFTMS04>(mc::createConstantsFunctionalFTMS04(a, b, mode),
                                                                  mc::createConstantsPhysicalFTMS(p1, p2, n));
}

// The extra coefficient c moves p1, p2 and n one column further than in makeFtms04TrafoFromRow, so
// n is at s + 6, not s + 5. Reading one layout with the other maker would mix up c and p1.
ICalibrationTransformatorPtr makeFtms1356TrafoFromRow(const CalibrationRow& row, int s) {
    const int mode = intAt(row, s);
    const double a = realAt(row, s + 1), b = realAt(row, s + 2), c = realAt(row, s + 3), p1 = realAt(row, s + 4),
                 p2 = realAt(row, s + 5);
    const int n = intAt(row, s + 6);
    return boost::make_shared<mt::CalibrationTransformatorFTMS15>(mc::createConstantsFunctionalFTMS1356(a, b, c, mode),
                                                                  mc::createConstantsPhysicalFTMS(p1, p2, n));
}

}}} // namespace mivo::io::calibration
