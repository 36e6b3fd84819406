// Functional constants of the second-generation time-of-flight family: c0 to c3
// (c1 in the stored TOF form) and the mass shift dm of the shift view.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

// Design: as for the TOF1 family, GetC1/SetC1 here are the stored form and
// would merge with the computation-form GetC1/SetC1 of the cubic view, so this
// interface derives only from the shift view (GetDm has one meaning). Every
// class that offers it also offers ICalibrationConstantsFunctionalComputationCubic,
// reached with boost::dynamic_pointer_cast.
class ICalibrationConstantsFunctionalTOF2 : public virtual ICalibrationConstantsFunctional,
                                            public virtual ICalibrationConstantsFunctionalComputationShift {
public:
    virtual double GetC0() const = 0;
    virtual void SetC0(const double& c0) = 0;
    virtual double GetC1() const = 0;
    virtual void SetC1(const double& storedC1) = 0;
    virtual double GetC2() const = 0;
    virtual void SetC2(const double& c2) = 0;
    virtual double GetC3() const = 0;
    virtual void SetC3(const double& c3) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsFunctionalTOF2> ICalibrationConstantsFunctionalTOF2Ptr;

}} // namespace mivo::calibration
