// The part every calibration polynomial class shares: the parent mass it belongs
// to and its argument range, stored as given.
#pragma once

#include "calibration-core/transformation/ICalibrationPolynomial.h"

namespace mivo { namespace calibration { namespace Transformation {

// Holds three plain numbers behind the polynomial interface, so that derived classes add only
// their coefficients, comparison and text. Setters do not compare the bounds, so a minimum above
// the maximum is kept. Derived classes read the protected fields directly.
class CalibrationPolynomialRange : public virtual ICalibrationPolynomial {
public:
    double GetParentMass() const override { return m_parentMass; }
    void SetParentMass(const double& parentMass) override { m_parentMass = parentMass; }
    double GetMinArg() const override { return m_minArg; }
    void SetMinArg(const double& minArg) override { m_minArg = minArg; }
    double GetMaxArg() const override { return m_maxArg; }
    void SetMaxArg(const double& maxArg) override { m_maxArg = maxArg; }

protected:
    CalibrationPolynomialRange(double parentMass, double minArg, double maxArg)
        : m_parentMass(parentMass), m_minArg(minArg), m_maxArg(maxArg) {}
    // The enable_shared_from_this base is started fresh, since a copy must belong to its own
    // shared pointer and not to that of other.
    CalibrationPolynomialRange(const CalibrationPolynomialRange& other)
        : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
          m_parentMass(other.m_parentMass), m_minArg(other.m_minArg), m_maxArg(other.m_maxArg) {}
    CalibrationPolynomialRange& operator=(const CalibrationPolynomialRange&) = delete;

    double m_parentMass;
    double m_minArg;
    double m_maxArg;
};

}}} // namespace mivo::calibration::Transformation
