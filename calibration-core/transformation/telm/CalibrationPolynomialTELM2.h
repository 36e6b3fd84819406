// The second-generation TOF/TOF polynomial: parent polynomials calibrated at
// several precursor masses, a global mass-correction polynomial and the VC0
// time-offset coefficients. Preparing it for the measured parent mass derives
// the flight-time polynomial in w = sqrt(m) and the rescaled global polynomial,
// by rescaling the nearest parent and, by interpolation mode, blending in a neighbour.
#pragma once

#include "calibration-core/transformation/CalibrationPolynomialRange.h"
#include "calibration-core/transformation/telm/ICalibrationPolynomialTELM.h"
#include "calibration-core/transformation/telm/TelmPolynomialFields.h"
#include "logger/Logger.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationPolynomialTELM2 : public virtual ICalibrationPolynomialTELM2,
                                   public TelmPolynomialFields,
                                   public CalibrationPolynomialRange {
public:
    CalibrationPolynomialTELM2();
    // Deep copies of every held polynomial; the plain coefficient vector starts empty.
    CalibrationPolynomialTELM2(const CalibrationPolynomialTELM2& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    bool IsEqual(const ICalibrationPolynomialPtr& other) const override;
    std::vector<double> GetCoefficients() const override { return m_coefficients; }
    std::string ToString() const override;
    void SetCoefficients(const std::vector<double>& coefficients) override { m_coefficients = coefficients; }

    // Interpolation mode 10 refuses parents out of mass order and parent masses
    // at or below 1e-12 with std::invalid_argument; the TELM2 polynomial then
    // holds the rescaled nearest parent.
    void PrepareForParentMass() override;

    const PolynomialList& GetParentPolynomials() const override { return m_parentPolynomials; }
    void SetParentPolynomials(const PolynomialList& parents) override;
    ICalibrationPolynomialSimplePtr GetGlobalPolynomial() const override { return m_globalPolynomial; }
    void SetGlobalPolynomial(const ICalibrationPolynomialSimplePtr& global) override { m_globalPolynomial = global; }
    int GetInterpolationMode() const override { return m_interpolationMode; }
    void SetInterpolationMode(const int& mode) override { m_interpolationMode = mode; }
    double GetMeasuredParentMass() const override { return m_measuredParentMass; }
    void SetMeasuredParentMass(const double& mass) override { m_measuredParentMass = mass; }
    ICalibrationPolynomialSimplePtr GetTelm2Polynomial() const override { return m_telm2Polynomial; }
    ICalibrationPolynomialSimplePtr GetMeasuredGlobalPolynomial() const override { return m_measuredGlobalPolynomial; }
    std::vector<double> GetVC0Coefficients() const override { return m_vc0Coefficients; }
    void SetVC0Coefficients(const std::vector<double>& coefficients) override { m_vc0Coefficients = coefficients; }

private:
    logging::Logger m_logger;
    std::vector<double> m_coefficients;
    PolynomialList m_parentPolynomials;
    ICalibrationPolynomialSimplePtr m_globalPolynomial;
    int m_interpolationMode = 0;
    double m_measuredParentMass = 0.0;
    ICalibrationPolynomialSimplePtr m_telm2Polynomial;
    ICalibrationPolynomialSimplePtr m_measuredGlobalPolynomial;
    std::vector<double> m_vc0Coefficients;
};

namespace telm2 {
// The prototype interpolation between the parents at M1 < M2 for the mass M,
// in the position of sqrt(M) between sqrt(M1) and sqrt(M2) (extrapolating outside).
std::vector<double> interpolateVaskPrototype(double m1, const std::vector<double>& c1, double m2,
                                             const std::vector<double>& c2, double m);
// The common w range of both parents scaled to M, or the first one's with a warning.
std::pair<double, double> interpolateVaskPrototypeMinMaxArg(double m1, std::pair<double, double> range1, double m2,
                                                            std::pair<double, double> range2, double m);
} // namespace telm2

}}} // namespace mivo::calibration::Transformation
