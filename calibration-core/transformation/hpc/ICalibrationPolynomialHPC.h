// The face of the high-precision correction polynomial: its coefficients in the
// precise mass, the fitted mass range, and two carried values (c0, c2) that are
// stored and written but enter no computation.
#pragma once

#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationPolynomialHPC : public virtual ICalibrationPolynomial {
public:
    // Number of coefficients minus 1; -1 without coefficients.
    virtual int GetOrder() const = 0;
    virtual double GetC0() const = 0;
    virtual void SetC0(const double& c0) = 0;
    virtual double GetC2() const = 0;
    virtual void SetC2(const double& c2) = 0;
    virtual double GetMinMass() const = 0;
    virtual void SetMinMass(const double& minMass) = 0;
    virtual double GetMaxMass() const = 0;
    virtual void SetMaxMass(const double& maxMass) = 0;
    virtual void SetCoefficients(const std::vector<double>& coefficients) = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialHPC> ICalibrationPolynomialHPCPtr;

}} // namespace mivo::calibration
