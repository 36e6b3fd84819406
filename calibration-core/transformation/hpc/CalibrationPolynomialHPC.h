// The high-precision correction polynomial held by the HPC decorator: the
// coefficients of the correction in the precise mass and the mass range they were
// fitted on, with its equality, dump and " V1.0CHPCData " text form.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/transformation/CalibrationPolynomialRange.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <ostream>
#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationPolynomialHPC : public virtual ICalibrationPolynomialHPC,
                                 public virtual ICalibrationSerializationConstants,
                                 public virtual ICalibrationDeserializationConstants,
                                 public CalibrationPolynomialRange {
public:
    // Parent mass and argument range 0.
    CalibrationPolynomialHPC(const std::vector<double>& coefficients, double c0, double c2, double minMass,
                             double maxMass);
    CalibrationPolynomialHPC(const CalibrationPolynomialHPC& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    // Numbers within the constants tolerance, order and coefficients exactly.
    bool IsEqual(const ICalibrationPolynomialPtr& other) const override;
    std::vector<double> GetCoefficients() const override { return m_coefficients; }
    std::string ToString() const override;

    int GetOrder() const override;
    double GetC0() const override { return m_c0; }
    void SetC0(const double& c0) override { m_c0 = c0; }
    double GetC2() const override { return m_c2; }
    void SetC2(const double& c2) override { m_c2 = c2; }
    double GetMinMass() const override { return m_minMass; }
    void SetMinMass(const double& minMass) override { m_minMass = minMass; }
    double GetMaxMass() const override { return m_maxMass; }
    void SetMaxMass(const double& maxMass) override { m_maxMass = maxMass; }
    void SetCoefficients(const std::vector<double>& coefficients) override { m_coefficients = coefficients; }

    // The HPC block with " bUse 0 ": the polynomial has no use flag of its own.
    void Serialize(std::string& out) const override;
    // The HPC block is read by the transformator text reader; this reads nothing.
    std::string Deserialize(std::string text) override { return text; }

private:
    std::vector<double> m_coefficients;
    double m_c0;
    double m_c2;
    double m_minMass;
    double m_maxMass;
};

// The HPC block of the transformator text for a polynomial and a use flag:
// " V1.0CHPCData  Order <n - 1> vCoeff <vector> c2 .. c0 .. minMass .. maxMass .. bUse <flag> endCHPCData ".
// A polynomial without coefficients is written in the empty-block form, so the
// reader takes it for no polynomial. Leaves the stream at 18 significant digits.
void WriteHPCBlock(const ICalibrationPolynomialHPC& polynomial, bool use, std::ostream& os);
// The block of a chain without HPC decorator.
void WriteEmptyHPCBlock(std::ostream& os);

}}} // namespace mivo::calibration::Transformation
