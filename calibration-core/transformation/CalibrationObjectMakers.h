// The creation functions of the special calibration objects (TOF/TOF models and
// polynomials, the simple polynomial, the post-source-decay decorator and its
// polynomial, the index-bounds checker): the block conversions, the text reader
// and the factory make each of these objects through its one function here.
#pragma once

#include "calibration-core/transformation/ICalibrationPolynomial.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/telm/ICalibrationPolynomialTELM.h"

#include <vector>

namespace mivo { namespace calibration {

// Without bounds and without inner model until the reader sets them.
ICalibrationTransformatorIndexBoundsCheckerPtr createDefaultIndexBoundsChecker();

ICalibrationPolynomialTELM1Ptr createDefaultPolynomialTELM1();
ICalibrationPolynomialTELM2Ptr createDefaultPolynomialTELM2();

ICalibrationPolynomialSimplePtr createPolynomialSimple(const std::vector<double>& coefficients, double parentMass,
                                                       double minArg, double maxArg);
ICalibrationPolynomialSimplePtr createDefaultPolynomialSimple();

// The models keep deep copies of polynomial and TOF model.
ICalibrationTransformatorPtr createTransformatorTELM1(const ICalibrationPolynomialTELM1Ptr& polynomial,
                                                      const ICalibrationTransformatorPtr& tof);
ICalibrationTransformatorPtr createTransformatorTELM2(const ICalibrationPolynomialTELM2Ptr& polynomial,
                                                      const ICalibrationTransformatorPtr& tof);

// SPC and OCP arrays of different lengths are refused by the polynomial.
ICalibrationPolynomialPSDFASTPtr createPolynomialPSDFAST(const std::vector<double>& spc,
                                                         const std::vector<double>& ocp, double uRefFull,
                                                         double uSegment, double parentMass, double calibrationMass,
                                                         double minArg, double maxArg);
// Shares both; without a polynomial the decorator is transparent.
ICalibrationTransformatorPtr createTransformatorPSD(const ICalibrationTransformatorPtr& transformator,
                                                    const ICalibrationPolynomialPSDPtr& polynomial);

}} // namespace mivo::calibration
