// Temperature-compensated TOF1 functional constants (strategy 9): a held TOF1
// constants object plus measured temperatures, correction factors and a
// compensation mode. Every TOF1 consumer accepts them unchanged.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/TemperatureCompensationData.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/TOFComputationView.h"

namespace mivo { namespace calibration { namespace Constants {

// The TOF1 interface forwarded to the held TOF1 constants.
class TOF1HeldForm : public virtual ICalibrationConstantsFunctionalTOF1 {
public:
    double GetC0() const override { return m_tof1->GetC0(); }
    void SetC0(const double& c0) override { m_tof1->SetC0(c0); }
    double GetC1() const override { return m_tof1->GetC1(); }
    void SetC1(const double& storedC1) override { m_tof1->SetC1(storedC1); }
    double GetC2() const override { return m_tof1->GetC2(); }
    void SetC2(const double& c2) override { m_tof1->SetC2(c2); }

protected:
    explicit TOF1HeldForm(const ICalibrationConstantsFunctionalTOF1Ptr& tof1) : m_tof1(tof1) {}

    // Always a CalibrationConstantsFunctionalTOF1 owned by this object alone.
    ICalibrationConstantsFunctionalTOF1Ptr m_tof1;
};

class CalibrationConstantsFunctionalTOF1TemperatureCompensation
    : public TemperatureCompensationData,
      public TOF1HeldForm,
      public TOFComputationView<ICalibrationConstantsFunctionalTOF1,
                                ICalibrationConstantsFunctionalComputationQuadratic>,
      public virtual ICalibrationSerializationConstants,
      public virtual ICalibrationDeserializationConstants {
public:
    // c1 in the stored form; the held TOF1 constants get calibration mode -1.
    CalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double storedC1, double c2,
                                                              const std::vector<double>& temperatures,
                                                              const std::vector<double>& correctionFactors,
                                                              ENUM_TEMPERATURE_COMPENSATION_MODE mode);
    CalibrationConstantsFunctionalTOF1TemperatureCompensation(double c0, double storedC1, double c2,
                                                              const std::vector<double>& temperatures,
                                                              ENUM_TEMPERATURE_COMPENSATION_MODE mode);
    // Deep: the held TOF1 constants are cloned.
    CalibrationConstantsFunctionalTOF1TemperatureCompensation(
        const CalibrationConstantsFunctionalTOF1TemperatureCompensation& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    int GetCalibMode() const override { return m_tof1->GetCalibMode(); }
    void SetCalibMode(const int& calibMode) override { m_tof1->SetCalibMode(calibMode); }
    // TOF1 equality of the held constants against other, equal compensation
    // modes and equal measured temperatures; the correction factors take no part.
    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    int GetCalibrationStrategy() const override;
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override;

    // A reference that is not TOF1 raises std::invalid_argument, no measured
    // temperature std::runtime_error. Lists that do not match the measured
    // temperatures leave the coefficients unchanged (logged as a warning).
    void AdaptToReference(ICalibrationConstantsFunctionalTemperatureCompensationPtr referenceConstants,
                          std::vector<double> referenceTemperatures, std::vector<double> temperatureFactors) override;

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

protected:
    const ICalibrationConstantsFunctionalTOF1& storedForm() const override { return *this; }
    ICalibrationConstantsFunctionalTOF1& storedForm() override { return *this; }
};

}}} // namespace mivo::calibration::Constants
