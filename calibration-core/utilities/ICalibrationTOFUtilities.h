// Conversion between the stored and the computation form of the TOF c1, and
// reading and writing the main TOF coefficients of a transformator.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationTOFUtilities : public virtual ICloneable {
public:
    virtual double C1ToStored(double x) = 0;
    virtual double StoredToC1(double x) = 0;
    // c1 in the stored form throughout.
    virtual void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2,
                                       double& c3, double& dm) = 0;
    virtual void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1,
                                       double& c2) = 0;
    virtual void SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, double c1, double c2,
                                       double c3, double dm) = 0;
    virtual void SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, double c1, double c2) = 0;
};

typedef boost::shared_ptr<ICalibrationTOFUtilities> ICalibrationTOFUtilitiesPtr;

ICalibrationTOFUtilitiesPtr createCalibrationTOFUtilities();

}} // namespace mivo::calibration
