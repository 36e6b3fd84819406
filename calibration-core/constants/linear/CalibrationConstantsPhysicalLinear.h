// Physical constants of the plain linear model: a0 and a1 of the raw axis. Its
// text form is empty.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsPhysicalLinear : public virtual ICalibrationConstantsPhysicalLinear,
                                           public virtual ICalibrationConstantsPhysical,
                                           public virtual ICalibrationSerializationConstants,
                                           public virtual ICalibrationDeserializationConstants {
public:
    // a0 = 0, a1 = 1.
    CalibrationConstantsPhysicalLinear();
    CalibrationConstantsPhysicalLinear(const CalibrationConstantsPhysicalLinear&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    // Any physical constants offer a0/a1, so this compares equal to any of them
    // with the same a0 and a1.
    bool IsEqual(ICalibrationConstantsPhysicalPtr other) const override;
    // a0 := max(0, raw); rawLimit unused.
    void SetRawStart(double raw, double rawLimit) override;
    void AssimilateIndexOffset(double indexOffset) override;
    std::string ToString() const override;

    double GetA0() const override { return m_a0; }
    double GetA1() const override { return m_a1; }

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

private:
    double m_a0;
    double m_a1;
};

}}} // namespace mivo::calibration::Constants
