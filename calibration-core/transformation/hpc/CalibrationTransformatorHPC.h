// The high-precision (HPC) decorator: the inner model yields a mass m, the
// decorator reports the precise mass p with m = g(p), g being the polynomial
// correction fitted over a mass range and fading back to the identity outside it.
// With the flag off, or without coefficients, it is transparent.
#pragma once

#include "calibration-core/transformation/decorators/MassCorrectingDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "math-functions/cfunction/CFunction.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorHPC : public virtual ICalibrationTransformatorHPC, public MassCorrectingDecorator {
public:
    // Keeps a deep copy of the inner transformator and of the polynomial.
    CalibrationTransformatorHPC(const ICalibrationTransformatorPtr& decorated,
                                const ICalibrationPolynomialHPCPtr& polynomial);
    // Around a default linear model until SetDecoratedTransformator gives the real
    // one (the legacy HPC record is read after the model block it decorates).
    explicit CalibrationTransformatorHPC(const ICalibrationPolynomialHPCPtr& polynomial);
    // The copy converts exactly as the source: its correction function is copied, not rebuilt.
    CalibrationTransformatorHPC(const CalibrationTransformatorHPC& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    ICalibrationPolynomialHPCPtr GetPolynomial() const override;
    void SetPolynomial(const ICalibrationPolynomialHPCPtr& polynomial) override;
    bool IsHPCActive() const override { return m_active; }
    void SetHPCActive(const bool& active) override { m_active = active; }
    double GetHPCParameter() const override { return m_hpcParameter; }
    void SetHPCParameter(const double& parameter) override { m_hpcParameter = parameter; }
    double PreciseMassToMass(double preciseMass) const override;
    double MassToPreciseMass(double mass) const override;
    void PreciseMassesToMasses(const std::vector<double>& preciseMasses, std::vector<double>& masses) const override;
    void MassesToPreciseMasses(const std::vector<double>& masses, std::vector<double>& preciseMasses) const override;
    void PreciseMassesToMasses(std::vector<double>& values) const;
    void MassesToPreciseMasses(std::vector<double>& values) const;

    std::string ToString() const override;

    // The inner block(s), then the HPC record with the coefficients. Needs an
    // owning shared pointer (boost::bad_weak_ptr otherwise). More than 65535
    // coefficients are refused; a refused blob is left as it was.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    // The inner transformator's whole text.
    void SerializeDataToString(std::string& text) const override;

protected:
    double InnerMassToMass(double innerMass) const override { return MassToPreciseMass(innerMass); }
    void InnerMassesToMasses(std::vector<double>& masses) const override { MassesToPreciseMasses(masses); }
    double MassToInnerMass(double mass) const override { return PreciseMassToMass(mass); }
    void MassesToInnerMasses(std::vector<double>& masses) const override { PreciseMassesToMasses(masses); }
    bool HasEqualCorrection(const ICalibrationTransformatorConstPtr& other) const override;

private:
    bool corrects() const { return m_active && m_function; }

    double m_minMass = 0.0;
    double m_maxMass = 0.0;
    boost::shared_ptr<math::CFunction> m_function;
    ICalibrationPolynomialHPCPtr m_polynomial;
    bool m_active = true;
    double m_hpcParameter = 1.0;
};

}}} // namespace mivo::calibration::Transformation
