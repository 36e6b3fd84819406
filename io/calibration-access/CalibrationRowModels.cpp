// Row values to constants: NULL reads as 0, a column past the row's end fails with the
// wrapper's invalid-field-index error before anything is allocated for it.
#include "io/calibration-access/CalibrationRowModels.h"

#include <cstdint>
#include <vector>

namespace mivo { namespace io { namespace calibration {

namespace mc = mivo::calibration;

namespace {

double realAt(const CppSQLite3Query& row, int column) { return row.columnDoubleOr(column, 0.0); }
int intAt(const CppSQLite3Query& row, int column) { return row.columnIntOr(column, 0); }

} // namespace

ICalibrationTransformatorPtr makeTofTrafoFromRow(CppSQLite3Query& row, int s, double timeDelay, double timeBase,
                                                 const MzTrafoModels& models) {
    const double c0 = realAt(row, s), c1 = realAt(row, s + 1), c2 = realAt(row, s + 2), c3 = realAt(row, s + 3),
                 c4 = realAt(row, s + 4);
    const mc::ICalibrationConstantsPhysicalTOFPtr physical = mc::createConstantsPhysicalTOF(timeDelay, timeBase);
    if (c3 == 0.0 && c4 == 0.0)
        return models.tofQuadratic(mc::createConstantsFunctionalTOF1(c0, c1, c2), physical);
    return models.tof2Cubic(mc::createConstantsFunctionalTOF2(c0, c1, c2, c3, c4), physical);
}

ICalibrationTransformatorPtr makeTofHpcTrafoFromRow(CppSQLite3Query& row, int s, double timeDelay,
                                                    double timeBase, const MzTrafoModels& models) {
    const ICalibrationTransformatorPtr tof =
        models.tofQuadratic(mc::createConstantsFunctionalTOF1(realAt(row, s), realAt(row, s + 1), realAt(row, s + 2)),
                            mc::createConstantsPhysicalTOF(timeDelay, timeBase));
    const double h1 = realAt(row, s + 3), h2 = realAt(row, s + 4), h3 = realAt(row, s + 5), h4 = realAt(row, s + 6);
    const int64_t k = row.columnInt64Or(s + 7, 0);
    std::vector<double> coefficients;
    // Each read is checked against the row first, so a huge k fails at the row's end.
    for (int64_t i = 0; i < k; ++i)
        coefficients.push_back(realAt(row, static_cast<int>(s + 8 + i)));
    return models.hpc(tof, coefficients, h1, h2, h3, h4);
}

ICalibrationTransformatorPtr makeVindrelTrafoFromRow(CppSQLite3Query& row, int s, const MzTrafoModels& models) {
    const double c0 = realAt(row, s), c1 = realAt(row, s + 1), c2 = realAt(row, s + 2), p1 = realAt(row, s + 3),
                 p2 = realAt(row, s + 4);
    const mc::ICalibrationConstantsFunctionalVindrelPtr functional = mc::createConstantsFunctionalVindrel(c0, c1, c2);
    const mc::ICalibrationConstantsPhysicalVindrelPtr physical = mc::createConstantsPhysicalVindrel(p1, p2);
    return c2 == 0.0 ? models.vindrelLinear(functional, physical) : models.vindrelQuadratic(functional, physical);
}

ICalibrationTransformatorPtr makeFtms04TrafoFromRow(CppSQLite3Query& row, int s, const MzTrafoModels& models) {
    const int mode = intAt(row, s);
    const double a = realAt(row, s + 1), b = realAt(row, s + 2), p1 = realAt(row, s + 3), p2 = realAt(row, s + 4);
    const int n = intAt(row, s + 5);
    return models.ftms04(mc::createConstantsFunctionalFTMS04(a, b, mode), mc::createConstantsPhysicalFTMS(p1, p2, n));
}

ICalibrationTransformatorPtr makeFtms1356TrafoFromRow(CppSQLite3Query& row, int s, const MzTrafoModels& models) {
    const int mode = intAt(row, s);
    const double a = realAt(row, s + 1), b = realAt(row, s + 2), c = realAt(row, s + 3), p1 = realAt(row, s + 4),
                 p2 = realAt(row, s + 5);
    const int n = intAt(row, s + 6);
    return models.ftms15(mc::createConstantsFunctionalFTMS1356(a, b, c, mode),
                         mc::createConstantsPhysicalFTMS(p1, p2, n));
}

}}} // namespace mivo::io::calibration
