// The faces of the correction polynomials that special models and decorators
// hold beside their constants: a coefficient vector, the parent mass it belongs
// to and the argument range it was calibrated on; the simple face adds writing the
// coefficients, the high-precision face its fitted mass range and carried values,
// the post-source-decay faces their voltages and SPC/OCP lists.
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

// The high-precision correction: c0 and c2 are carried, never computed with.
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

// The post-source-decay polynomials; mode 2 ("psd fast") derives its coefficients from SPC and OCP.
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
