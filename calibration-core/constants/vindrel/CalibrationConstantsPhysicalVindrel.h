// Physical constants of the Vindrel ion traps: begin raw mass and measurements
// per raw mass, from which the raw offset a0 and raw step a1 follow.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/vindrel/ICalibrationConstantsPhysicalVindrel.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsPhysicalVindrel : public virtual ICalibrationConstantsPhysicalVindrel,
                                            public virtual ICalibrationConstantsPhysical,
                                            public virtual ICalibrationConstantsPhysicalLinear,
                                            public virtual ICalibrationSerializationConstants,
                                            public virtual ICalibrationDeserializationConstants {
public:
    // begin raw mass 0, measurements per raw mass 1.
    CalibrationConstantsPhysicalVindrel();
    CalibrationConstantsPhysicalVindrel(double beginRawMass, double measurementsPerRawMass);
    CalibrationConstantsPhysicalVindrel(const CalibrationConstantsPhysicalVindrel&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    bool IsEqual(ICalibrationConstantsPhysicalPtr other) const override;
    // Moves the begin raw mass onto its grid so that index 0 lies at raw or
    // less than one step below; rawLimit unused. A non-finite grid position
    // leaves it unchanged.
    void SetRawStart(double raw, double rawLimit) override;
    void AssimilateIndexOffset(double indexOffset) override;
    std::string ToString() const override;

    double GetBeginRawMass() const override { return m_beginRawMass; }
    void SetBeginRawMass(const double& beginRawMass) override { m_beginRawMass = beginRawMass; }
    double GetMeasurementsPerRawMass() const override { return m_measurementsPerRawMass; }
    void SetMeasurementsPerRawMass(const double& value) override { m_measurementsPerRawMass = value; }

    double GetA0() const override { return m_beginRawMass / m_measurementsPerRawMass; }
    double GetA1() const override { return 1.0 / m_measurementsPerRawMass; }

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

private:
    double m_beginRawMass;
    double m_measurementsPerRawMass;
};

}}} // namespace mivo::calibration::Constants
