// The second-generation TOF/TOF model: an inner time-of-flight model relates
// indices and flight times; the TELM2 polynomial, prepared for the measured
// parent mass, gives the flight time T(w) of w = sqrt(m) and the global mass
// correction G(m). A time is inverted by a Newton search that starts, per thread
// and per object, where that thread's previous search ended.
#pragma once

#include "calibration-core/transformation/telm/TelmTransformatorBase.h"
#include "logger/Logger.h"
#include "math-functions/cfunction/CFunction.h"
#include "math-functions/cfunction/PerThreadState.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTELM2 : public TelmTransformatorBase<CalibrationTransformatorTELM2> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTELM2"; }

    // Copies both, prepares the polynomial for its measured parent mass and builds
    // both functions. Refused: no TELM2 polynomial (std::invalid_argument), a
    // global polynomial with fewer than 2 coefficients, a TELM2 polynomial
    // without coefficients (std::runtime_error).
    CalibrationTransformatorTELM2(ICalibrationPolynomialTELM2Ptr polynomial, ICalibrationTransformatorPtr tof);
    // Converts exactly as other; its per-thread start values begin afresh.
    CalibrationTransformatorTELM2(const CalibrationTransformatorTELM2& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    int GetCalibrationStrategy() const override { return 10; }
    // Logs a warning and hands out the inner model's constants.
    ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override;
    void SetFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override;
    void SetMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) override;
    // A mode other than 0 makes RawToMass invert the global correction.
    void SetCalibMode(const int& calibMode) override;

    double MassToRaw(double mass) const override;
    // A failed inversion raises std::runtime_error and keeps the thread's start value.
    double RawToMass(double raw) const override;
    double IndexToMass(int index) const override { return DIndexToMass(static_cast<double>(index)); }

    // (0, +inf) while the global polynomial is the identity.
    std::pair<double, double> monotonicMassRange(double m0) const override;
    std::pair<double, double> usableMassRange(double first, double last) const override;

    ICalibrationPolynomialTELMPtr GetPolynomial() const override { return m_polynomial; }
    void SetPolynomial(const ICalibrationPolynomialTELMPtr& polynomial) override;
    void setCurrentParentMass(double parentMass, double referenceTime) override;
    double getCurrentParentMass() const override { return m_polynomial->GetMeasuredParentMass(); }
    double getCurrentReferenceTime() const override { return m_polynomial->GetCorrectionTime(); }
    void setInterpolationMode(int mode) override;
    int getInterpolationMode() const override { return m_polynomial->GetInterpolationMode(); }

    std::string ToString() const override;

    // The type-8 block. Needs an owning shared pointer.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    unsigned short GetBlobTypeId() const override { return 8; }
    void SerializeToString(std::string& text) const override;
    std::string GetSerializationPrefix() const override { return "V1.0CTelm2CalibrationConstants"; }
    // The model data twice in a row; readers take the first copy.
    void SerializeDataToString(std::string& text) const override;
    void DumpData(std::ostringstream& os) const;

    // Whether the global polynomial differs from the identity [0, 1, 0, ...].
    bool globalPolynomialEnabled() const;
    // Where this thread's next inversion on this object starts.
    double startValueOfThisThread() const;
    double GetGlobalWindow() const { return m_globalWindow; }

private:
    void InitData();
    std::pair<double, double> polynomialMonotonicMassRange(double m) const;
    double& threadStart() const;

    logging::Logger m_logger;
    ICalibrationPolynomialTELM2Ptr m_polynomial;
    double m_globalWindow = 0.0;
    math::CFunction m_globalFunction;
    math::CFunction m_timeFunction;
    double m_referenceTime = 0.0;
    // Keys this object's per-thread start values; a copy gets a new key.
    math::PerThreadStateId m_lastRoot;
};

}}} // namespace mivo::calibration::Transformation
