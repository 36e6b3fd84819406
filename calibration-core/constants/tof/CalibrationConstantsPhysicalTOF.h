// Physical constants of every time-of-flight family: time delay and time base
// of the digitizer, which are also the a0/a1 of the raw-to-index mapping.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/tof/ICalibrationConstantsPhysicalTOF.h"

namespace mivo { namespace calibration { namespace Constants {

class CalibrationConstantsPhysicalTOF : public virtual ICalibrationConstantsPhysicalTOF,
                                        public virtual ICalibrationConstantsPhysicalLinear,
                                        public virtual ICalibrationSerializationConstants,
                                        public virtual ICalibrationDeserializationConstants {
public:
    // time delay 0, time base 1.
    CalibrationConstantsPhysicalTOF();
    CalibrationConstantsPhysicalTOF(double timeDelay, double timeBase);
    CalibrationConstantsPhysicalTOF(const CalibrationConstantsPhysicalTOF&) = default;

    boost::shared_ptr<ICloneable> Clone() const override;

    bool IsEqual(ICalibrationConstantsPhysicalPtr other) const override;
    // Moves the time delay onto its grid at raw or just below; rawLimit unused.
    // A grid step that cannot be counted in an int (time base 0, non-finite or
    // far-off raw) leaves the time delay unchanged.
    void SetRawStart(double raw, double rawLimit) override;
    void AssimilateIndexOffset(double indexOffset) override;
    std::string ToString() const override;

    double GetTimeDelay() const override { return m_timeDelay; }
    void SetTimeDelay(const double& timeDelay) override { m_timeDelay = timeDelay; }
    double GetTimeBase() const override { return m_timeBase; }
    void SetTimeBase(const double& timeBase) override { m_timeBase = timeBase; }

    double GetA0() const override { return m_timeDelay; }
    double GetA1() const override { return m_timeBase; }

    void Serialize(std::string& out) const override;
    std::string Deserialize(std::string text) override;

private:
    double m_timeBase;
    double m_timeDelay;
};

}}} // namespace mivo::calibration::Constants
