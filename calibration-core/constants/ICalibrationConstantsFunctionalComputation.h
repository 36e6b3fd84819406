// The computation views of functional constants: c0 to c3 and the mass shift in
// the units the models compute with, whatever form a family stores them in.
#pragma once

#include "calibration-core/ICloneable.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

// Splits access to the coefficients into abstract views that build on each other: the quadratic
// view adds c2 to the linear one, the cubic view adds c3, and the shift view stands apart with dm
// alone. Inheritance is virtual throughout, so a class that offers several views still has one
// ICloneable base and one GetC0. For the same reason a pointer to a lower view reaches a higher
// one only by a dynamic cast, not a static one.
class ICalibrationConstantsFunctionalComputationLinear : public virtual ICloneable {
public:
    virtual double GetC0() const = 0;
    virtual void SetC0(const double& c0) = 0;
    virtual double GetC1() const = 0;
    virtual void SetC1(const double& c1) = 0;
};

class ICalibrationConstantsFunctionalComputationQuadratic
    : public virtual ICalibrationConstantsFunctionalComputationLinear {
public:
    virtual double GetC2() const = 0;
    virtual void SetC2(const double& c2) = 0;
    // A flag kept beside the coefficients, not worked out from them: QuadraticFunctionalConstants
    // starts with true, and the FTMS1356 constructors set false for calib modes 1 and 5.
    virtual bool IsPlainQuadratic() const = 0;
    // The sign of c1 is lost here: in QuadraticFunctionalConstants both 3 and -3 give 9.
    virtual double GetC1Squared() const = 0;
};

class ICalibrationConstantsFunctionalComputationCubic
    : public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
    virtual double GetC3() const = 0;
    virtual void SetC3(const double& c3) = 0;
};

class ICalibrationConstantsFunctionalComputationShift : public virtual ICloneable {
public:
    virtual double GetDm() const = 0;
    virtual void SetDm(const double& dm) = 0;
};

typedef boost::shared_ptr<ICalibrationConstantsFunctionalComputationLinear>
    ICalibrationConstantsFunctionalComputationLinearPtr;
typedef boost::shared_ptr<ICalibrationConstantsFunctionalComputationQuadratic>
    ICalibrationConstantsFunctionalComputationQuadraticPtr;
typedef boost::shared_ptr<ICalibrationConstantsFunctionalComputationCubic>
    ICalibrationConstantsFunctionalComputationCubicPtr;
typedef boost::shared_ptr<ICalibrationConstantsFunctionalComputationShift>
    ICalibrationConstantsFunctionalComputationShiftPtr;

}} // namespace mivo::calibration
