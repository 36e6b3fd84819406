// The face of the post-source-decay (PSD) decorator: the inner model reports
// apparent masses, the decorator maps them to fragment masses with its PSD polynomial.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationTransformatorPSD : public virtual ICalibrationTransformator,
                                     public virtual ICalibrationTransformatorDecorator {
public:
    // The held pointer, shared.
    virtual ICalibrationPolynomialPSDPtr GetPolynomial() const = 0;
    // Shares the polynomial and sets up the apparent-mass range for the current inner model.
    virtual void SetPolynomial(const ICalibrationPolynomialPSDPtr& polynomial) = 0;
    // The polynomial's mode; without polynomial 3 when an inner model is held, else 0.
    virtual int GetPSDMode() const = 0;
    virtual double ApparentMassToMass(double apparentMass) const = 0;
    virtual double MassToApparentMass(double mass) const = 0;
    virtual void ApparentMassesToMasses(const std::vector<double>& apparentMasses,
                                        std::vector<double>& masses) const = 0;
    virtual void MassesToApparentMasses(const std::vector<double>& masses,
                                        std::vector<double>& apparentMasses) const = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorPSD> ICalibrationTransformatorPSDPtr;
typedef boost::shared_ptr<const ICalibrationTransformatorPSD> ICalibrationTransformatorPSDConstPtr;

}} // namespace mivo::calibration
