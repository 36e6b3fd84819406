// Each special calibration object is constructed here and nowhere else, so
// that a change to how one is made reaches every reader at once.
#include "calibration-core/transformation/CalibrationObjectMakers.h"

#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"
#include "calibration-core/transformation/psd/CalibrationTransformatorPSD.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM1.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM2.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace calibration {

// Allocates each object with boost::make_shared and returns it as an interface pointer, so callers
// need no header of a concrete class. Shared ownership from the start matters for the polynomials,
// whose shared_from_this works only on an object a shared pointer owns. Arguments pass through
// unchecked, and an exception from a constructor reaches the caller.
ICalibrationTransformatorIndexBoundsCheckerPtr createDefaultIndexBoundsChecker() {
    return boost::make_shared<Transformation::CalibrationTransformatorIndexBoundsChecker>();
}

// Each call makes a new object, so a reader can fill it without touching another polynomial.
ICalibrationPolynomialTELM1Ptr createDefaultPolynomialTELM1() {
    return boost::make_shared<Transformation::CalibrationPolynomialTELM1>();
}

ICalibrationPolynomialTELM2Ptr createDefaultPolynomialTELM2() {
    return boost::make_shared<Transformation::CalibrationPolynomialTELM2>();
}

// The last three arguments are all doubles, so a swapped parent mass or bound still compiles; keep
// the order of the constructor.
ICalibrationPolynomialSimplePtr createPolynomialSimple(const std::vector<double>& coefficients, double parentMass,
                                                       double minArg, double maxArg) {
    return boost::make_shared<Transformation::CalibrationPolynomialSimple>(coefficients, parentMass, minArg, maxArg);
}

// Starts with no coefficients and with parent mass and both bounds at 0 until the setters are
// called.
ICalibrationPolynomialSimplePtr createDefaultPolynomialSimple() {
    return boost::make_shared<Transformation::CalibrationPolynomialSimple>();
}

ICalibrationTransformatorPtr createTransformatorTELM1(const ICalibrationPolynomialTELM1Ptr& polynomial,
                                                      const ICalibrationTransformatorPtr& tof) {
    return boost::make_shared<Transformation::CalibrationTransformatorTELM1>(polynomial, tof);
}

ICalibrationTransformatorPtr createTransformatorTELM2(const ICalibrationPolynomialTELM2Ptr& polynomial,
                                                      const ICalibrationTransformatorPtr& tof) {
    return boost::make_shared<Transformation::CalibrationTransformatorTELM2>(polynomial, tof);
}

// The two vectors and the six doubles can be swapped without a compile error: spc comes before
// ocp, uRefFull before uSegment, parentMass before calibrationMass.
ICalibrationPolynomialPSDFASTPtr createPolynomialPSDFAST(const std::vector<double>& spc,
                                                         const std::vector<double>& ocp, double uRefFull,
                                                         double uSegment, double parentMass, double calibrationMass,
                                                         double minArg, double maxArg) {
    return boost::make_shared<Transformation::CalibrationPolynomialPSDFAST>(spc, ocp, uRefFull, uSegment, parentMass,
                                                                            calibrationMass, minArg, maxArg);
}

// The transformator comes first here, whereas the TELM makers take the polynomial first.
ICalibrationTransformatorPtr createTransformatorPSD(const ICalibrationTransformatorPtr& transformator,
                                                    const ICalibrationPolynomialPSDPtr& polynomial) {
    return boost::make_shared<Transformation::CalibrationTransformatorPSD>(transformator, polynomial);
}

}} // namespace mivo::calibration
