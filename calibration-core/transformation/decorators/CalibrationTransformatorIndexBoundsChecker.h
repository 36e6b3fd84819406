// The index-bounds checker: every index and fractional index it returns is
// clamped into [minIndex, maxIndex]. The text header carries its bounds, so the
// text reader restores it around the model it decodes.
#pragma once

#include "calibration-core/transformation/decorators/BoundsCheckingDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorIndexBoundsChecker : public virtual ICalibrationTransformatorIndexBoundsChecker,
                                                   public BoundsCheckingDecorator {
public:
    // Bounds 0 and 0 and no decorated transformator yet; the text reader sets all three.
    CalibrationTransformatorIndexBoundsChecker();
    CalibrationTransformatorIndexBoundsChecker(const ICalibrationTransformatorPtr& decorated, double minIndex,
                                               double maxIndex);
    CalibrationTransformatorIndexBoundsChecker(const CalibrationTransformatorIndexBoundsChecker& other);

    boost::shared_ptr<ICloneable> Clone() const override;

    double GetMinIndex() const override { return m_min; }
    void SetMinIndex(const double& minIndex) override { m_min = minIndex; }
    double GetMaxIndex() const override { return m_max; }
    void SetMaxIndex(const double& maxIndex) override { m_max = maxIndex; }

    void MassesToIndices(const std::vector<double>& masses, std::vector<int>& indices) const override;
    // Rounds the clamped fractional index; the inner MassToIndex is not used.
    int MassToIndex(double mass) const override;
    void MassesToDIndices(std::vector<double>& values) const override;
    void MassesToDIndices(const std::vector<double>& masses, std::vector<double>& dindices) const override;
    double MassToDIndex(double mass) const override;
    // Keeps the window inside the m/z span of the index bounds.
    double MassWidthToDIndexWidth(double mass, double massWidth) const override;
    // The inner fractional-index relation, unclamped.
    double IndexToRaw(int index) const override;
    void RawsToIndices(const std::vector<double>& raws, std::vector<int>& indices) const override;
    int RawToIndex(double raw) const override;
    void RawsToDIndices(std::vector<double>& values) const override;
    void RawsToDIndices(const std::vector<double>& raws, std::vector<double>& dindices) const override;
    double RawToDIndex(double raw) const override;

protected:
    bool boundsOfSameKind(const ICalibrationTransformatorConstPtr& other, double& min, double& max,
                          ICalibrationTransformatorPtr& otherDecorated) const override;
    const char* className() const override { return "CalibrationTransformatorIndexBoundsChecker[ "; }
    const char* boundsLabel() const override { return "index bounds: ["; }
};

}}} // namespace mivo::calibration::Transformation
