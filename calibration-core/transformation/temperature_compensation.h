// Temperature compensation of time-of-flight calibrations: the compensator that
// moves a measured spectrum's calibration onto a temperature-compensated
// reference, and adding or reading the temperature information of a transformator.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/IMeasurementModeInfo.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

struct TemperatureCompensationInfo {
    std::vector<double> temperatures;
    std::vector<double> correctionFactors;
    ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE mode =
        ICalibrationConstantsFunctionalTemperatureCompensation::NO_COMPENSATION;
};

class ICalibrationTemperatureCompensator : public virtual ICloneable {
public:
    virtual ICalibrationTransformatorPtr GetReferenceTransformator() const = 0;
    virtual void SetReferenceTransformator(const ICalibrationTransformatorPtr& reference) = 0;
    virtual std::vector<double> GetReferenceTemperatures() const = 0;
    virtual void SetReferenceTemperatures(const std::vector<double>& temperatures) = 0;
    virtual std::vector<double> GetCorrectionFactors() const = 0;
    virtual void SetCorrectionFactors(const std::vector<double>& factors) = 0;
    virtual IMeasurementModeInfoPtr GetReferenceMeasurementModeInfo() const = 0;
    virtual void SetReferenceMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) = 0;
    virtual ICalibrationTransformatorPtr Compensate(const ICalibrationTransformatorConstPtr& measured) const = 0;
    virtual void SetReference(const ICalibrationTransformatorConstPtr& reference) = 0;
};

typedef boost::shared_ptr<ICalibrationTemperatureCompensator> ICalibrationTemperatureCompensatorPtr;

namespace TemperatureCompensation {

class CalibrationTemperatureCompensator : public virtual ICalibrationTemperatureCompensator {
public:
    // A clone shares the reference transformator, its constants and mode info and copies both vectors.
    boost::shared_ptr<ICloneable> Clone() const override;

    ICalibrationTransformatorPtr GetReferenceTransformator() const override { return m_reference; }
    void SetReferenceTransformator(const ICalibrationTransformatorPtr& reference) override {
        m_reference = reference;
        m_referenceConstants.reset();
    }
    std::vector<double> GetReferenceTemperatures() const override { return m_temperatures; }
    void SetReferenceTemperatures(const std::vector<double>& temperatures) override { m_temperatures = temperatures; }
    std::vector<double> GetCorrectionFactors() const override { return m_factors; }
    void SetCorrectionFactors(const std::vector<double>& factors) override { m_factors = factors; }
    IMeasurementModeInfoPtr GetReferenceMeasurementModeInfo() const override { return m_modeInfo; }
    void SetReferenceMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) override { m_modeInfo = modeInfo; }

    // Empty without a measured transformator or a reference; a copy of the
    // reference when either has no temperature-compensated constants.
    ICalibrationTransformatorPtr Compensate(const ICalibrationTransformatorConstPtr& measured) const override;
    // Takes a copy of the reference and of its constants as they are now: the copy
    // handed out by GetReferenceTransformator is not to be changed afterwards.
    void SetReference(const ICalibrationTransformatorConstPtr& reference) override;

private:
    ICalibrationTransformatorPtr m_reference;
    // Of a reference taken by SetReference; compensations only read them.
    boost::shared_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> m_referenceConstants;
    std::vector<double> m_temperatures;
    std::vector<double> m_factors;
    IMeasurementModeInfoPtr m_modeInfo;
};

} // namespace TemperatureCompensation

// The last step of a compensation, on a copy of the reference: its compensated
// constants (a fresh copy taken from it) set to the measured temperatures and adapted
// to the reference's constants, temperatures and correction factors, handed back to
// it, which keeps that very object (the caller changes it no more), and the mode info
// cleared.
void compensateCopy(ICalibrationTransformator& copy,
                    const ICalibrationConstantsFunctionalTemperatureCompensationPtr& copyConstants,
                    const std::vector<double>& measuredTemperatures,
                    const ICalibrationConstantsFunctionalTemperatureCompensationPtr& referenceConstants,
                    const std::vector<double>& referenceTemperatures, const std::vector<double>& factors);

// A new transformator with temperature-compensated TOF1 or TOF2 constants from
// info; the argument is not changed, and its index offset is carried over.
ICalibrationTransformatorPtr addTemperatureCompensationInfo(const ICalibrationTransformatorConstPtr& transformator,
                                                            const TemperatureCompensationInfo& info);

// Mode 0 (or constants that compensate nothing) gives empty vectors and mode 0.
TemperatureCompensationInfo getTemperatureCompensationInfo(const ICalibrationTransformator& transformator);
// Its temperatures alone.
std::vector<double> getCompensationTemperatures(const ICalibrationTransformator& transformator);

}} // namespace mivo::calibration
