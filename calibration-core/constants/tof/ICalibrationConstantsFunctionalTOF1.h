// Functional constants of the first-generation time-of-flight family: c0, c1
// in the stored TOF form (1e12 / computation c1) and c2.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

// Design: GetC1/SetC1 here mean the stored form, GetC1/SetC1 of the computation
// views the computation form; C++ would merge the two if this interface derived
// from the views. So it does not: every class that offers this interface also
// offers ICalibrationConstantsFunctionalComputationQuadratic, reached with
// boost::dynamic_pointer_cast, and the two meanings stay apart.
class ICalibrationConstantsFunctionalTOF1 : public virtual ICalibrationConstantsFunctional {
public:
    virtual double GetC0() const = 0;
    virtual void SetC0(const double& c0) = 0;
    virtual double GetC1() const = 0;
    virtual void SetC1(const double& storedC1) = 0;
    virtual double GetC2() const = 0;
    virtual void SetC2(const double& c2) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsFunctionalTOF1> ICalibrationConstantsFunctionalTOF1Ptr;

}} // namespace mivo::calibration
