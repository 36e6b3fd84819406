// The correction polynomials that decorators and the TOF/TOF models carry; here
// the base face and the faces of the high-precision and post-source-decay
// polynomials, as far as the factory and the blob and text forms read them.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationPolynomial : public virtual ICloneable {
public:
    virtual std::vector<double> GetCoefficients() const = 0;
    virtual double GetParentMass() const = 0;
    virtual void SetParentMass(const double& parentMass) = 0;
    virtual double GetMinArg() const = 0;
    virtual void SetMinArg(const double& minArg) = 0;
    virtual double GetMaxArg() const = 0;
    virtual void SetMaxArg(const double& maxArg) = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomial> ICalibrationPolynomialPtr;

class ICalibrationPolynomialHPC : public virtual ICalibrationPolynomial {
public:
    virtual double GetC0() const = 0;
    virtual double GetC2() const = 0;
    virtual double GetMinMass() const = 0;
    virtual double GetMaxMass() const = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialHPC> ICalibrationPolynomialHPCPtr;

// The post-source-decay correction's polynomials.
class ICalibrationPolynomialPSD : public virtual ICalibrationPolynomial {};

typedef boost::shared_ptr<ICalibrationPolynomialPSD> ICalibrationPolynomialPSDPtr;

}} // namespace mivo::calibration
