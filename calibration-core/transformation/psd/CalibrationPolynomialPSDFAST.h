// The "psd fast" polynomial of the PSD decorator: SPC and OCP coefficients,
// segment and reference voltages, parent and calibration mass, from which it
// derives the coefficients of a polynomial in the square root of the apparent mass.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/transformation/CalibrationPolynomialRange.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"

#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationPolynomialPSDFAST : public virtual ICalibrationPolynomialPSDFAST,
                                     public virtual ICalibrationSerializationConstants,
                                     public virtual ICalibrationDeserializationConstants,
                                     public CalibrationPolynomialRange {
public:
    // SPC and OCP of different lengths raise std::invalid_argument.
    CalibrationPolynomialPSDFAST(const std::vector<double>& spc, const std::vector<double>& ocp, double uRefFull,
                                 double uSegment, double parentMass, double calibrationMass, double minArg,
                                 double maxArg);
    CalibrationPolynomialPSDFAST(const CalibrationPolynomialPSDFAST& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    // Every setter only stores; the derived coefficients follow at the next
    // GetCoefficients. Equality compares those derived last on this side with
    // fresh ones of the other.
    bool IsEqual(const ICalibrationPolynomialPtr& other) const override;
    // Derives the coefficients from the current fields and keeps them.
    std::vector<double> GetCoefficients() const override;
    std::string ToString() const override;

    double GetURefFull() const override { return m_uRefFull; }
    void SetURefFull(const double& uRefFull) override { m_uRefFull = uRefFull; }
    double GetUSegment() const override { return m_uSegment; }
    void SetUSegment(const double& uSegment) override { m_uSegment = uSegment; }
    int GetPSDMode() const override { return 2; }

    std::vector<double> GetSpcCoefficients() const override { return m_spc; }
    void SetSpcCoefficients(const std::vector<double>& spc) override { m_spc = spc; }
    std::vector<double> GetOcpCoefficients() const override { return m_ocp; }
    void SetOcpCoefficients(const std::vector<double>& ocp) override { m_ocp = ocp; }
    double GetCalibrationMass() const override { return m_calibrationMass; }
    void SetCalibrationMass(const double& calibrationMass) override { m_calibrationMass = calibrationMass; }

    void Serialize(std::string& out) const override;
    // The PSD text reader reads this form; the polynomial reads nothing itself.
    std::string Deserialize(std::string text) override { return text; }

    void ComputePolynomialCoefficients(std::vector<double>& coefficients) const;

private:
    std::vector<double> m_spc;
    std::vector<double> m_ocp;
    mutable std::vector<double> m_coefficients;
    double m_calibrationMass;
    double m_uRefFull;
    double m_uSegment;
};

}}} // namespace mivo::calibration::Transformation
