// The one place that decides which transformator model a pair of constants
// objects calls for, and that builds transformators from plain numbers. Model
// families add their creators here as they join the system.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationTransformatorFactory : public virtual ICloneable {
public:
    // By the interfaces of the functional constants; the physical constants must be of the same family.
    virtual ICalibrationTransformatorPtr
    createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                        const ICalibrationConstantsPhysicalPtr& physical) const = 0;
    // The same for constants made for the transformator alone, which the caller changes
    // no more: a model may keep them instead of copies.
    virtual ICalibrationTransformatorPtr
    createTransformatorKeeping(const ICalibrationConstantsFunctionalPtr& functional,
                               const ICalibrationConstantsPhysicalPtr& physical) const {
        return createTransformator(functional, physical);
    }
    // The transformator of the constants, wrapped in the decorator of the polynomial's kind.
    virtual ICalibrationTransformatorPtr createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                             const ICalibrationConstantsPhysicalPtr& physical,
                                                             const ICalibrationPolynomialPtr& polynomial) const = 0;
    // An ion-trap transformator with the identity functional constants (always the linear model).
    virtual ICalibrationTransformatorPtr createTransformatorTrap(double beginRawMass,
                                                                 double measurementsPerRawMass) const = 0;
    // The plain linear model over the default raw axis (a0 0, a1 1).
    virtual ICalibrationTransformatorPtr createTransformatorLinear(double c0, double c1) const = 0;
    // An FTMS transformator; calib modes 2, 3, 6 and those outside 0..6 are refused.
    virtual ICalibrationTransformatorPtr createTransformatorIcr(int size, int calibMode, int ftmsRawMode,
                                                                bool quadraticFlag, double freqLow, double freqWidth,
                                                                double alpha, double beta,
                                                                double freqHigh) const = 0;
    virtual ICalibrationTransformatorPtr
    createTransformatorTof(const ICalibrationConstantsFunctionalPtr& functional,
                           const ICalibrationConstantsPhysicalPtr& physical) const = 0;
    // c1 in the stored TOF form.
    virtual ICalibrationTransformatorPtr createTransformatorTof(double timeDelay, double timeBase, double c0, double c1,
                                                                double c2) const = 0;
    virtual ICalibrationTransformatorPtr
    createTransformatorTof2(const ICalibrationConstantsFunctionalPtr& functional,
                            const ICalibrationConstantsPhysicalPtr& physical) const = 0;
    // A TOF transformator from the first five numbers (c1 stored) inside a PSD
    // decorator with the fast polynomial of the others.
    virtual ICalibrationTransformatorPtr createTransformatorPsd(double timeDelay, double timeBase, double c0, double c1,
                                                                double c2, double uRefFull, double uSegment,
                                                                double parentMass, double calibrationMass, int minArg,
                                                                int maxArg, const std::vector<double>& spcCoefficients,
                                                                const std::vector<double>& ocpCoefficients) const = 0;
    // The TOF/TOF models over a TOF transformator from the first five numbers
    // (c1 stored). TELM1: the one telmTime is both TELM time and correction
    // time, the calibration time range also the argument range, index bounds
    // not ignored. TELM2: index bounds ignored exactly when both indices are 0.
    virtual ICalibrationTransformatorPtr
    createTransformatorTelm(double timeDelay, double timeBase, double c0, double c1, double c2, double parentMass,
                            double telmTime, const std::vector<double>& telmCoefficients,
                            double calibrationParentMass, double minCalibTime, double maxCalibTime, int minIndex,
                            int maxIndex) const = 0;
    virtual ICalibrationTransformatorPtr
    createTransformatorTelm2(double timeDelay, double timeBase, double c0, double c1, double c2,
                             const std::vector<wyrlegacy::CCalibPolynomial>& parentPolynomials,
                             const wyrlegacy::CCalibPolynomial& globalPolynomial,
                             const std::vector<double>& vc0Coefficients, int interpolationMode,
                             double measuredParentMass, double telmTime, int minIndex, int maxIndex) const = 0;
    // The TELM1 model inside an HPC decorator whose active flag is useHpc.
    virtual ICalibrationTransformatorPtr
    createTransformatorTelmHpc(double timeDelay, double timeBase, double c0, double c1, double c2, double parentMass,
                               double telmTime, const std::vector<double>& telmCoefficients,
                               double calibrationParentMass, double minCalibTime, double maxCalibTime, int minIndex,
                               int maxIndex, const std::vector<double>& hpcCoefficients, double hpcC0, double hpcC2,
                               double hpcMinMass, double hpcMaxMass, bool useHpc) const = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorFactory> ICalibrationTransformatorFactoryPtr;

}} // namespace mivo::calibration
