// The first-generation TOF/TOF model: an inner time-of-flight model relates
// indices and flight times; the TELM1 polynomial, prepared for the parent mass,
// gives the mass of a corrected flight time as sum c_i x^(i/2), continued
// linearly outside its calibrated time range, and is inverted by a bracketed search.
#pragma once

#include "calibration-core/transformation/telm/TelmTransformatorBase.h"
#include "math-functions/cfunction/CFunction.h"

#include <atomic>
#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTELM1 : public TelmTransformatorBase<CalibrationTransformatorTELM1> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTELM1"; }

    // Copies both; the polynomial is prepared for its parent mass. A polynomial
    // that is not a TELM1 polynomial, or none, is refused with std::invalid_argument.
    CalibrationTransformatorTELM1(ICalibrationPolynomialTELM1Ptr polynomial, ICalibrationTransformatorPtr tof);
    // Copies the built function and bracket; nothing is prepared again.
    CalibrationTransformatorTELM1(const CalibrationTransformatorTELM1& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    int GetCalibrationStrategy() const override { return 7; }
    ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        return m_tof->GetFunctionalConstants();
    }
    void SetFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        m_tof->SetFunctionalConstants(constants);
    }
    void SetMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) override;
    void SetCalibMode(const int& calibMode) override { m_calibMode = calibMode; }

    // The time of a mass, found in the index bracket (widened for good when the
    // polynomial ignores index bounds); a mass without a time there raises
    // std::runtime_error "Telm1 MassToRaw: unable to invert polynomial.".
    double MassToRaw(double mass) const override;
    double RawToMass(double raw) const override;
    // Index plus 0.5 truncated toward zero: -1 converts as index 0.
    double IndexToMass(int index) const override;

    ICalibrationPolynomialTELMPtr GetPolynomial() const override { return m_polynomial; }
    void SetPolynomial(const ICalibrationPolynomialTELMPtr& polynomial) override;
    // The first generation is prepared only through its polynomial: these raise
    // std::runtime_error "Not implemented yet.".
    void setCurrentParentMass(double parentMass, double referenceTime) override;
    double getCurrentParentMass() const override;
    double getCurrentReferenceTime() const override;
    void setInterpolationMode(int mode) override;
    int getInterpolationMode() const override;

    std::string ToString() const override;

    // The type-7 block. Needs an owning shared pointer.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    unsigned short GetBlobTypeId() const override { return 7; }
    void SerializeToString(std::string& text) const override;
    std::string GetSerializationPrefix() const override { return "V3.0CTELMCalibrationConstants"; }
    // Prefix, the inner model's prefix and constants, the polynomial's text.
    void SerializeDataToString(std::string& text) const override;

    // The current search bracket in corrected time.
    double GetMinTime() const { return m_minTime.load(std::memory_order_relaxed); }
    double GetMaxTime() const { return m_maxTime.load(std::memory_order_relaxed); }

private:
    void InitData();
    double massOf(double correctedTime) const { return m_function(correctedTime, 1); }
    void widenBracket(double mass) const;

    ICalibrationPolynomialTELM1Ptr m_polynomial;
    math::CFunction m_function;
    double m_correctionTime = 0.0;
    // Widened by concurrent MassToRaw calls: each end only ever moves outward.
    mutable std::atomic<double> m_minTime{0.0};
    mutable std::atomic<double> m_maxTime{0.0};
};

}}} // namespace mivo::calibration::Transformation
