// The plain calibration polynomial: coefficients, parent mass and argument range
// as a value object, and its text form "V1.0CCalibPolynomial", the polynomial
// record of the TOF/TOF texts.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/transformation/CalibrationPolynomialRange.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <sstream>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationPolynomialSimple : public virtual ICalibrationPolynomialSimple,
                                    public virtual ICalibrationSerializationConstants,
                                    public CalibrationPolynomialRange {
public:
    CalibrationPolynomialSimple();
    CalibrationPolynomialSimple(const std::vector<double>& coefficients, double parentMass, double minArg,
                                double maxArg);
    CalibrationPolynomialSimple(const CalibrationPolynomialSimple& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    // Any polynomial with the simple face qualifies; numbers within the constants
    // tolerance, coefficients exactly.
    bool IsEqual(const ICalibrationPolynomialPtr& other) const override;
    std::vector<double> GetCoefficients() const override { return m_coefficients; }
    std::string ToString() const override;
    void SetCoefficients(const std::vector<double>& coefficients) override { m_coefficients = coefficients; }

    // Needs an owning shared pointer (boost::bad_weak_ptr otherwise, nothing appended).
    void Serialize(std::string& out) const override;

private:
    std::vector<double> m_coefficients;
};

// The text form of any simple polynomial, each token followed by one blank;
// the stream is left at 18 significant digits.
void SerializePolynomialSimple(const ICalibrationPolynomialSimplePtr& polynomial, std::ostringstream& os);

// Reads that form; another tag, a damaged vector or missing numbers raise
// std::invalid_argument "DeserializePolynomialSimple: Invalid polynomial string:  was data
// written with a newer software?" (the vector's own error for a damaged vector).
ICalibrationPolynomialSimplePtr DeserializePolynomialSimple(std::istringstream& is);

}}} // namespace mivo::calibration::Transformation
