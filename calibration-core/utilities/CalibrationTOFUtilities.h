// The stateless TOF utilities object.
#pragma once

#include "calibration-core/utilities/ICalibrationTOFUtilities.h"

namespace mivo { namespace calibration { namespace Utilities {

class CalibrationTOFUtilities : public virtual ICalibrationTOFUtilities {
public:
    boost::shared_ptr<ICloneable> Clone() const override;

    // Both 1e12 / x; a zero gives an infinity.
    double C1ToStored(double x) override;
    double StoredToC1(double x) override;
    // A transformer without TOF1 (TOF2) functional constants, an empty one
    // included, raises std::invalid_argument.
    void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2, double& c3,
                               double& dm) override;
    void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2) override;
    // The changed constants are stored back into the transformer.
    void SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, double c1, double c2, double c3,
                               double dm) override;
    void SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, double c1, double c2) override;
};

}}} // namespace mivo::calibration::Utilities
