// Face of the high-precision (HPC) decorator: its polynomial and whether the
// correction is active. The interface itself marks an HPC decorator.
#pragma once

#include "calibration-core/transformation/ICalibrationPolynomial.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationTransformatorHPC : public virtual ICalibrationTransformatorDecorator {
public:
    virtual ICalibrationPolynomialHPCPtr GetPolynomial() const = 0;
    virtual bool IsHPCActive() const = 0;
    virtual void SetHPCActive(const bool& active) = 0;
};

typedef boost::shared_ptr<ICalibrationTransformatorHPC> ICalibrationTransformatorHPCPtr;

}} // namespace mivo::calibration
