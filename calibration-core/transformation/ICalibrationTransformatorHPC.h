// The face of the high-precision (HPC) decorator: its polynomial, the switch
// that makes it transparent, and the correction between the inner model's mass
// and the precise mass in both directions.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationTransformatorHPC : public virtual ICalibrationTransformator,
                                     public virtual ICalibrationTransformatorDecorator {
public:
    // A new deep copy each time.
    virtual ICalibrationPolynomialHPCPtr GetPolynomial() const = 0;
    // Keeps a deep copy and rebuilds the correction function.
    virtual void SetPolynomial(const ICalibrationPolynomialHPCPtr& polynomial) = 0;
    virtual bool IsHPCActive() const = 0;
    virtual void SetHPCActive(const bool& active) = 0;
    virtual double GetHPCParameter() const = 0;
    virtual void SetHPCParameter(const double& parameter) = 0;
    // g(p): the inner model's mass of a precise mass.
    virtual double PreciseMassToMass(double preciseMass) const = 0;
    // The p with g(p) = m.
    virtual double MassToPreciseMass(double mass) const = 0;
    virtual void PreciseMassesToMasses(const std::vector<double>& preciseMasses, std::vector<double>& masses) const = 0;
    virtual void MassesToPreciseMasses(const std::vector<double>& masses, std::vector<double>& preciseMasses) const = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorHPC> ICalibrationTransformatorHPCPtr;
typedef boost::shared_ptr<const ICalibrationTransformatorHPC> ICalibrationTransformatorHPCConstPtr;

}} // namespace mivo::calibration
