// The correction polynomials that special models and decorators hold beside
// their constants: a coefficient vector, the parent mass it belongs to and the
// argument range it was calibrated on. The simple face adds writing the coefficients.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace mivo { namespace calibration {

class ICalibrationPolynomial;
typedef boost::shared_ptr<ICalibrationPolynomial> ICalibrationPolynomialPtr;

// Polynomials always live in a boost::shared_ptr (their text form reaches the
// object through shared_from_this).
class ICalibrationPolynomial : public virtual ICloneable,
                               public virtual boost::enable_shared_from_this<ICalibrationPolynomial> {
public:
    virtual double GetParentMass() const = 0;
    virtual void SetParentMass(const double& parentMass) = 0;
    virtual double GetMinArg() const = 0;
    virtual void SetMinArg(const double& minArg) = 0;
    virtual double GetMaxArg() const = 0;
    virtual void SetMaxArg(const double& maxArg) = 0;
    // Same kind of polynomial and the same values.
    virtual bool IsEqual(const ICalibrationPolynomialPtr& other) const = 0;
    // A copy, lowest power first.
    virtual std::vector<double> GetCoefficients() const = 0;
    virtual std::string ToString() const = 0;
};

class ICalibrationPolynomialSimple : public virtual ICalibrationPolynomial {
public:
    virtual void SetCoefficients(const std::vector<double>& coefficients) = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialSimple> ICalibrationPolynomialSimplePtr;

}} // namespace mivo::calibration
