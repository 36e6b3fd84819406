// The post-source-decay (PSD) decorator: the inner time-of-flight model yields
// apparent masses, a polynomial in their square root (continued linearly outside
// a validated range) maps them to fragment masses, and an iterative inverse maps
// fragment masses back. It reports strategy 6 and keeps its own calibration mode.
#pragma once

#include "calibration-core/transformation/decorators/MassCorrectingDecorator.h"
#include "calibration-core/transformation/psd/ICalibrationTransformatorPSD.h"

#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorPSD : public virtual ICalibrationTransformatorPSD, public MassCorrectingDecorator {
public:
    // Shares both. Without a polynomial the decorator is transparent in both directions.
    CalibrationTransformatorPSD(const ICalibrationTransformatorPtr& decorated,
                                const ICalibrationPolynomialPSDPtr& polynomial);
    // Deep copies of inner model and polynomial; the range is taken over, not recomputed.
    CalibrationTransformatorPSD(const CalibrationTransformatorPSD& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    ICalibrationPolynomialPSDPtr GetPolynomial() const override { return m_polynomial; }
    // An empty polynomial makes the decorator transparent.
    void SetPolynomial(const ICalibrationPolynomialPSDPtr& polynomial) override;
    int GetPSDMode() const override;
    double ApparentMassToMass(double apparentMass) const override;
    double MassToApparentMass(double mass) const override;
    void ApparentMassesToMasses(const std::vector<double>& apparentMasses,
                                std::vector<double>& masses) const override;
    // Serial: each element starts from the previous result.
    void MassesToApparentMasses(const std::vector<double>& masses,
                                std::vector<double>& apparentMasses) const override;
    void ApparentMassesToMasses(std::vector<double>& values) const;
    void MassesToApparentMasses(std::vector<double>& values) const;

    int GetCalibrationStrategy() const override;
    IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return IMeasurementModeInfoPtr(); }
    void SetMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) override;
    int GetCalibMode() const override { return m_calibMode; }
    void SetCalibMode(const int& calibMode) override { m_calibMode = calibMode; }

    std::string ToString() const override;

    // The PSD block alone (mode 2 only). Needs an owning shared pointer.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    unsigned short GetBlobTypeId() const override { return 6; }
    std::string GetSerializationPrefix() const override { return "V3.0CPSDCalibrationConstants"; }
    // Prefix, inner prefix and constants, PSD mode, polynomial, calib mode; twice.
    void SerializeDataToString(std::string& text) const override;

protected:
    double InnerMassToMass(double innerMass) const override { return ApparentMassToMass(innerMass); }
    void InnerMassesToMasses(std::vector<double>& masses) const override { ApparentMassesToMasses(masses); }
    double MassToInnerMass(double mass) const override { return MassToApparentMass(mass); }
    void MassesToInnerMasses(std::vector<double>& masses) const override { MassesToApparentMasses(masses); }
    bool HasEqualCorrection(const ICalibrationTransformatorConstPtr& other) const override;

private:
    double polynomialValue(double apparentMass) const;
    std::pair<double, double> valueAndSlope(double apparentMass) const;
    bool isIncreasingOn(double parentMass, double a, double b) const;
    double invert(double mass, double start, bool warm) const;
    void setUpRange();

    double m_minIndex = 0.0;
    double m_maxIndex = 0.0;
    double m_minAppMass = 0.0;
    double m_maxAppMass = 0.0;
    double m_minAppMassValue = 0.0;
    double m_maxAppMassValue = 0.0;
    double m_dLowDeriv = 0.0;
    double m_dHighDeriv = 0.0;
    std::vector<double> m_coefficients;
    int m_calibMode = -1;
    ICalibrationPolynomialPSDPtr m_polynomial;
};

}}} // namespace mivo::calibration::Transformation
