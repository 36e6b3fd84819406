// The face the two TOF/TOF models share: the polynomial they hold and their
// preparation for the precursor of the current spectrum.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/telm/ICalibrationPolynomialTELM.h"

namespace mivo { namespace calibration {

class ICalibrationTransformatorTELM : public virtual ICalibrationTransformator {
public:
    // The held polynomial itself (shared, not a copy).
    virtual ICalibrationPolynomialTELMPtr GetPolynomial() const = 0;
    // Takes a private copy and rebuilds the conversion.
    virtual void SetPolynomial(const ICalibrationPolynomialTELMPtr& polynomial) = 0;
    virtual void setCurrentParentMass(double parentMass, double referenceTime) = 0;
    virtual double getCurrentParentMass() const = 0;
    virtual double getCurrentReferenceTime() const = 0;
    virtual void setInterpolationMode(int mode) = 0;
    virtual int getInterpolationMode() const = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorTELM> ICalibrationTransformatorTELMPtr;

}} // namespace mivo::calibration
