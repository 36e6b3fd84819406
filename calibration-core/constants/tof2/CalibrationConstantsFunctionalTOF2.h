// Functional constants of the second-generation time-of-flight models
// (strategy 12): c0 to c3 (c1 in the stored TOF form), the mass shift dm and a
// calibration mode.
#pragma once

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/FunctionalConstantsBase.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/tof/TOFComputationView.h"
#include "calibration-core/constants/tof/TOFStoredForm.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"

namespace mivo { namespace calibration { namespace Constants {

// The TOF2 interface and the shift view on the stored fields, without conversion.
class TOF2StoredForm : public TOFStoredForm<ICalibrationConstantsFunctionalTOF2> {
public:
    TOF2StoredForm(double c0, double storedC1, double c2, double c3, double dm)
        : TOFStoredForm(c0, storedC1, c2), m_c3(c3), m_dm(dm) {}
    TOF2StoredForm(const TOF2StoredForm&) = default;

    double GetC3() const override { return m_c3; }
    void SetC3(const double& c3) override { m_c3 = c3; }
    double GetDm() const override { return m_dm; }
    void SetDm(const double& dm) override { m_dm = dm; }

private:
    double m_c3;
    double m_dm;
};

// The cubic view of the TOF2 family: the TOF views plus c3, unconverted.
class TOF2ComputationView
    : public TOFComputationView<ICalibrationConstantsFunctionalTOF2, ICalibrationConstantsFunctionalComputationCubic> {
public:
    double GetC3() const override { return storedForm().GetC3(); }
    void SetC3(const double& c3) override { storedForm().SetC3(c3); }
};

class CalibrationConstantsFunctionalTOF2 : public TOF2StoredForm,
                                           public TOF2ComputationView,
                                           public FunctionalConstantsBase<CalibrationConstantsFunctionalTOF2,
                                                                          CalibrationStrategy::TOF2>,
                                           public virtual ICalibrationSerializationConstants,
                                           public virtual ICalibrationDeserializationConstants {
public:
    // c0 = 0, stored c1 = 1e12 (computation c1 = 1), c2 = c3 = dm = 0, calibration mode -1.
    CalibrationConstantsFunctionalTOF2();
    CalibrationConstantsFunctionalTOF2(double c0, double storedC1, double c2, double c3, double dm);
    CalibrationConstantsFunctionalTOF2(const CalibrationConstantsFunctionalTOF2&) = default;

    bool IsEqual(ICalibrationConstantsFunctionalPtr other) const override;
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override;

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

protected:
    const ICalibrationConstantsFunctionalTOF2& storedForm() const override { return *this; }
    ICalibrationConstantsFunctionalTOF2& storedForm() override { return *this; }

    // The TOF2 text read from the front of text, all or nothing; returns the
    // rest of the line. The temperature-compensated class reads on from there.
    struct TOF2Text {
        double c0, c1, c2, c3, dm;
        int calibMode;
        std::string rest;
    };
    static TOF2Text readTOF2Text(const std::string& text, const char* owner);
    void applyTOF2Text(const TOF2Text& read);
};

}}} // namespace mivo::calibration::Constants
