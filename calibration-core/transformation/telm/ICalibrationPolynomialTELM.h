// The faces of the TOF/TOF (TELM) calibration polynomials: beyond a simple
// polynomial they carry the index range of the calibration, two times and the
// preparation for the current precursor (parent) mass. The first generation
// scales one measured set of coefficients; the second interpolates between
// parent polynomials and adds a global mass correction.
#pragma once

#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace mivo { namespace calibration {

class ICalibrationPolynomialTELM : public virtual ICalibrationPolynomialSimple {
public:
    virtual std::int32_t GetMinIndex() const = 0;
    virtual void SetMinIndex(const int& minIndex) = 0;
    virtual std::int32_t GetMaxIndex() const = 0;
    virtual void SetMaxIndex(const int& maxIndex) = 0;
    // True: the models do not confine the time search to the index range.
    virtual bool GetIgnoreIndexBounds() const = 0;
    virtual void SetIgnoreIndexBounds(const bool& ignore) = 0;
    // Subtracted from a raw time before evaluation, added back after inversion.
    virtual double GetCorrectionTime() const = 0;
    virtual void SetCorrectionTime(const double& correctionTime) = 0;
    virtual double GetTelmTime() const = 0;
    virtual void SetTelmTime(const double& telmTime) = 0;
    // Rewrites the derived coefficients for the current parent mass.
    virtual void PrepareForParentMass() = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialTELM> ICalibrationPolynomialTELMPtr;

class ICalibrationPolynomialTELM1 : public virtual ICalibrationPolynomialTELM {
public:
    // Of the derived coefficients, not of the TELM coefficients.
    virtual std::uint64_t GetNumberOfCoefficients() const = 0;
    virtual std::vector<double> GetTelmCoefficients() const = 0;
    virtual void SetTelmCoefficients(const std::vector<double>& coefficients) = 0;
    virtual double GetCalibrationParentMass() const = 0;
    virtual void SetCalibrationParentMass(const double& mass) = 0;
    // The argument range under another name.
    virtual double GetMinCalibTime() const = 0;
    virtual void SetMinCalibTime(const double& time) = 0;
    virtual double GetMaxCalibTime() const = 0;
    virtual void SetMaxCalibTime(const double& time) = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialTELM1> ICalibrationPolynomialTELM1Ptr;

class ICalibrationPolynomialTELM2 : public virtual ICalibrationPolynomialTELM {
public:
    typedef std::vector<ICalibrationPolynomialSimplePtr> PolynomialList;

    virtual const PolynomialList& GetParentPolynomials() const = 0;
    // Shares the polynomials.
    virtual void SetParentPolynomials(const PolynomialList& parents) = 0;
    virtual ICalibrationPolynomialSimplePtr GetGlobalPolynomial() const = 0;
    virtual void SetGlobalPolynomial(const ICalibrationPolynomialSimplePtr& global) = 0;
    virtual int GetInterpolationMode() const = 0;
    virtual void SetInterpolationMode(const int& mode) = 0;
    virtual double GetMeasuredParentMass() const = 0;
    virtual void SetMeasuredParentMass(const double& mass) = 0;
    // The derived polynomials, changed in place by every preparation.
    virtual ICalibrationPolynomialSimplePtr GetTelm2Polynomial() const = 0;
    virtual ICalibrationPolynomialSimplePtr GetMeasuredGlobalPolynomial() const = 0;
    virtual std::vector<double> GetVC0Coefficients() const = 0;
    virtual void SetVC0Coefficients(const std::vector<double>& coefficients) = 0;
};

typedef boost::shared_ptr<ICalibrationPolynomialTELM2> ICalibrationPolynomialTELM2Ptr;

}} // namespace mivo::calibration
