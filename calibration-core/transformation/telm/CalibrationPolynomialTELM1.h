// The first-generation TOF/TOF polynomial: TELM coefficients measured at one
// calibration parent mass, rescaled into the derived coefficients for the
// current parent mass (the calibration stretched in time by sqrt(Mp/Mc) and in
// mass by Mp/Mc).
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/transformation/telm/ICalibrationPolynomialTELM.h"
#include "calibration-core/transformation/telm/TelmPolynomialFields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationPolynomialTELM1 : public virtual ICalibrationPolynomialTELM1,
                                   public TelmPolynomialFields,
                                   public virtual ICalibrationSerializationConstants,
                                   public virtual ICalibrationDeserializationConstants {
public:
    CalibrationPolynomialTELM1() = default;
    // Everything but the derived coefficients: a copy has them only after its own preparation.
    CalibrationPolynomialTELM1(const CalibrationPolynomialTELM1& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    double GetParentMass() const override { return m_parentMass; }
    void SetParentMass(const double& parentMass) override { m_parentMass = parentMass; }
    double GetMinArg() const override { return m_minCalibTime; }
    void SetMinArg(const double& minArg) override { m_minCalibTime = minArg; }
    double GetMaxArg() const override { return m_maxCalibTime; }
    void SetMaxArg(const double& maxArg) override { m_maxCalibTime = maxArg; }
    bool IsEqual(const ICalibrationPolynomialPtr& other) const override;
    std::vector<double> GetCoefficients() const override { return m_coefficients; }
    std::string ToString() const override;
    void SetCoefficients(const std::vector<double>& coefficients) override { m_coefficients = coefficients; }

    // Nothing changes unless both parent masses exceed 1e-12.
    void PrepareForParentMass() override;

    std::uint64_t GetNumberOfCoefficients() const override { return m_coefficients.size(); }
    std::vector<double> GetTelmCoefficients() const override { return m_telmCoefficients; }
    void SetTelmCoefficients(const std::vector<double>& coefficients) override { m_telmCoefficients = coefficients; }
    double GetCalibrationParentMass() const override { return m_calibrationParentMass; }
    void SetCalibrationParentMass(const double& mass) override { m_calibrationParentMass = mass; }
    double GetMinCalibTime() const override { return m_minCalibTime; }
    void SetMinCalibTime(const double& time) override { m_minCalibTime = time; }
    double GetMaxCalibTime() const override { return m_maxCalibTime; }
    void SetMaxCalibTime(const double& time) override { m_maxCalibTime = time; }

    // The fields in the order the strategy-7 text reader takes them after the
    // inner model's constants: 0, index range, ignore flag, calibration times,
    // TELM time, correction time, both parent masses, the TELM coefficients,
    // the derived coefficients, then 0 0 0 (the calib mode is the model's).
    void Serialize(std::string& out) const override;
    // Reads that form back and returns the rest of its line; a damaged text raises
    // std::runtime_error (the constants texts' reader error) and leaves the object as it was.
    std::string Deserialize(std::string text) override;

private:
    std::vector<double> m_coefficients;
    std::vector<double> m_telmCoefficients;
    double m_calibrationParentMass = 0.0;
    double m_minCalibTime = 0.0;
    double m_maxCalibTime = 0.0;
    double m_parentMass = 0.0;
};

}}} // namespace mivo::calibration::Transformation
