// Functional constants of the first-generation time-of-flight models
// (strategy 1): c0, c1 in the stored TOF form, c2 and a calibration mode.
#pragma once

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/TOFComputationView.h"

namespace mivo { namespace calibration { namespace Constants {

// The TOF1 interface on the stored fields, without conversion.
class TOF1StoredForm : public virtual ICalibrationConstantsFunctionalTOF1 {
public:
    TOF1StoredForm(double c0, double storedC1, double c2) : m_c0(c0), m_c1(storedC1), m_c2(c2) {}
    TOF1StoredForm(const TOF1StoredForm&) = default;

    double GetC0() const override { return m_c0; }
    void SetC0(const double& c0) override { m_c0 = c0; }
    double GetC1() const override { return m_c1; }
    void SetC1(const double& storedC1) override { m_c1 = storedC1; }
    double GetC2() const override { return m_c2; }
    void SetC2(const double& c2) override { m_c2 = c2; }

private:
    double m_c0;
    double m_c1;
    double m_c2;
};

typedef TOFComputationView<ICalibrationConstantsFunctionalTOF1, ICalibrationConstantsFunctionalComputationQuadratic>
    TOF1ComputationView;

class CalibrationConstantsFunctionalTOF1 : public TOF1StoredForm,
                                           public TOF1ComputationView,
                                           public virtual ICalibrationSerializationConstants,
                                           public virtual ICalibrationDeserializationConstants {
public:
    // c0 = 0, stored c1 = 1e12 (computation c1 = 1), c2 = 0, calibration mode -1.
    CalibrationConstantsFunctionalTOF1();
    CalibrationConstantsFunctionalTOF1(double c0, double storedC1, double c2);
    CalibrationConstantsFunctionalTOF1(double c0, double storedC1, double c2, int calibMode);
    CalibrationConstantsFunctionalTOF1(const CalibrationConstantsFunctionalTOF1&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    int GetCalibMode() const override { return m_calibMode; }
    void SetCalibMode(const int& calibMode) override { m_calibMode = calibMode; }
    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    int GetCalibrationStrategy() const override;
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override;

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

protected:
    const ICalibrationConstantsFunctionalTOF1& storedForm() const override { return *this; }
    ICalibrationConstantsFunctionalTOF1& storedForm() override { return *this; }

private:
    int m_calibMode;
};

}}} // namespace mivo::calibration::Constants
