// The raw-bounds checker: keeps the raw values it returns, and those it hands to
// the decorated transformator, inside [minRaw, maxRaw]. Built by the calibration
// utilities on request; its bounds are written into neither blob nor text.
#pragma once

#include "calibration-core/transformation/decorators/BoundsCheckingDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorRawBoundsChecker : public virtual ICalibrationTransformatorRawBoundsChecker,
                                                 public BoundsCheckingDecorator {
public:
    CalibrationTransformatorRawBoundsChecker(const ICalibrationTransformatorPtr& decorated, double minRaw,
                                             double maxRaw);
    CalibrationTransformatorRawBoundsChecker(const CalibrationTransformatorRawBoundsChecker& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    double GetMinRaw() const override { return m_min; }
    void SetMinRaw(const double& minRaw) override { m_min = minRaw; }
    double GetMaxRaw() const override { return m_max; }
    void SetMaxRaw(const double& maxRaw) override { m_max = maxRaw; }

    void MassesToRaws(std::vector<double>& values) const override;
    void MassesToRaws(const std::vector<double>& masses, std::vector<double>& raws) const override;
    double MassToRaw(double mass) const override;
    void RawsToMasses(std::vector<double>& values) const override;
    void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const override;
    double RawToMass(double raw) const override;
    void IndicesToRaws(const std::vector<int>& indices, std::vector<double>& raws) const override;
    double IndexToRaw(int index) const override;
    void DIndicesToRaws(std::vector<double>& values) const override;
    void DIndicesToRaws(const std::vector<double>& dindices, std::vector<double>& raws) const override;
    double DIndexToRaw(double dindex) const override;
    // RawToIndex and RawToDIndex stay unclamped; the batches clamp a copy of their input.
    void RawsToIndices(const std::vector<double>& raws, std::vector<int>& indices) const override;
    void RawsToDIndices(std::vector<double>& values) const override;
    void RawsToDIndices(const std::vector<double>& raws, std::vector<double>& dindices) const override;

protected:
    bool boundsOfSameKind(const ICalibrationTransformatorConstPtr& other, double& min, double& max,
                          ICalibrationTransformatorPtr& otherDecorated) const override;
    const char* className() const override { return "CalibrationTransformatorRawBoundsChecker[ "; }
    const char* boundsLabel() const override { return "raw bounds: ["; }
};

}}} // namespace mivo::calibration::Transformation
