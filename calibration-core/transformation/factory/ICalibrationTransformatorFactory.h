// The one place that decides which transformator model a pair of constants
// objects calls for, and that builds transformators from plain numbers. Model
// families add their creators here as they join the system.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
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
    // The transformator of the constants, wrapped in the decorator of the polynomial's kind.
    virtual ICalibrationTransformatorPtr createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                             const ICalibrationConstantsPhysicalPtr& physical,
                                                             const ICalibrationPolynomialPtr& polynomial) const = 0;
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
};

typedef boost::shared_ptr<ICalibrationTransformatorFactory> ICalibrationTransformatorFactoryPtr;

}} // namespace mivo::calibration
