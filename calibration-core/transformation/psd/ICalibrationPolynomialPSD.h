// The faces of the post-source-decay polynomials: the voltages every PSD
// polynomial carries, and the SPC/OCP coefficient lists of the "psd fast" mode
// (mode 2) from which the polynomial in the square root of the apparent mass is derived.
#pragma once

#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

class ICalibrationPolynomialPSD : public virtual ICalibrationPolynomial {
public:
    virtual double GetURefFull() const = 0;
    virtual void SetURefFull(const double& uRefFull) = 0;
    virtual double GetUSegment() const = 0;
    virtual void SetUSegment(const double& uSegment) = 0;
    virtual int GetPSDMode() const = 0;
};

class ICalibrationPolynomialPSDFAST : public virtual ICalibrationPolynomialPSD {
public:
    virtual std::vector<double> GetSpcCoefficients() const = 0;
    virtual void SetSpcCoefficients(const std::vector<double>& spc) = 0;
    virtual std::vector<double> GetOcpCoefficients() const = 0;
    virtual void SetOcpCoefficients(const std::vector<double>& ocp) = 0;
    virtual double GetCalibrationMass() const = 0;
    virtual void SetCalibrationMass(const double& calibrationMass) = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialPSD> ICalibrationPolynomialPSDPtr;
typedef boost::shared_ptr<ICalibrationPolynomialPSDFAST> ICalibrationPolynomialPSDFASTPtr;

}} // namespace mivo::calibration
