// The one implementation of the calibration utilities.
#pragma once

#include "calibration-core/utilities/ICalibrationUtilities.h"

namespace mivo { namespace calibration { namespace Utilities {

class CalibrationUtilities : public virtual ICalibrationUtilities {
public:
    boost::shared_ptr<ICloneable> Clone() const override;

    ICalibrationTransformatorPtr GetBaseTransformator(ICalibrationTransformatorPtr transformator) override;
    // RawToMass is evaluated first, whatever the reference; a reference at or below 0 gives 0.
    void GetMassErrorsPpm(ICalibrationTransformatorPtr transformator, const Values& raws, const Values& references,
                          Values& errors) override;
    double GetMassErrorPpm(ICalibrationTransformatorPtr transformator, double raw, double reference) override;
    // -1.0 when RawsToMasses fails, when there are not more points than k, or
    // when the bias factor cannot be evaluated.
    double GetMassErrorStdDevUnbiased(ICalibrationTransformatorPtr transformator, const Values& raws,
                                      const Values& references, unsigned int k) override;
    double GetMassErrorStdDev(ICalibrationTransformatorPtr transformator, const Values& raws,
                              const Values& references) override;
    double GetMassErrorStdDevPpmUnbiased(ICalibrationTransformatorPtr transformator, const Values& raws,
                                         const Values& references, unsigned int k) override;
    double GetMassErrorStdDevPpm(ICalibrationTransformatorPtr transformator, const Values& raws,
                                 const Values& references) override;

    ICalibrationTransformatorPtr SetRawBounds(ICalibrationTransformatorPtr transformator, double minRaw,
                                              double maxRaw) override;
    bool GetRawBounds(ICalibrationTransformatorPtr transformator, double& minRaw, double& maxRaw) override;
    bool HasRawBoundsChecker(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorRawBoundsCheckerPtr
    FindRawBoundsChecker(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorPtr RemoveRawBoundsChecker(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorPtr SetIndexBounds(ICalibrationTransformatorPtr transformator, int first,
                                                int last) override;
    ICalibrationTransformatorPtr SetIndexBounds(ICalibrationTransformatorPtr transformator, double first,
                                                double last) override;
    bool GetIndexBounds(ICalibrationTransformatorPtr transformator, int& first, int& last) override;
    bool GetIndexBounds(ICalibrationTransformatorPtr transformator, double& first, double& last) override;
    bool HasIndexBoundsChecker(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorIndexBoundsCheckerPtr
    FindIndexBoundsChecker(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorPtr RemoveIndexBoundsChecker(ICalibrationTransformatorPtr transformator) override;
    bool HasHPC(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorHPCPtr GetHPC(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorHPCPtr FindHPC(ICalibrationTransformatorPtr transformator) override;
    ICalibrationTransformatorPtr RemoveHPC(ICalibrationTransformatorPtr transformator) override;
};

// The bias-corrected deviation's factor sqrt((n - 1) / 2) * Gamma((n - 1) / 2) / Gamma(n / 2),
// as a gamma ratio so that it stays finite for any n; false when it cannot be evaluated (n < 2).
bool biasCorrectionFactor(std::size_t n, double& factor);

}}} // namespace mivo::calibration::Utilities
