// Stateless services over transformators: mass errors of a calibration against
// reference masses, and the operations on a transformator's decorator chain
// (bounds checkers and the high-precision correction).
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration {

// Gives callers one interface for measuring mass errors and for querying and rearranging a
// decorator chain, with createCalibrationUtilities supplying the object. Methods that return an
// ICalibrationTransformatorPtr may hand back another outermost object than the one passed in, so
// the result should replace the argument. Queries report absence by false or a null pointer, and
// the deviations report failure by -1.0, which no square root can give. Each call takes the
// transformator it works on, so the methods need no particular order.
class ICalibrationUtilities : public virtual ICloneable {
public:
    typedef std::vector<double> Values;

    // A transformator that is no decorator comes back itself.
    virtual ICalibrationTransformatorPtr GetBaseTransformator(ICalibrationTransformatorPtr transformator) = 0;
    // Raws and references are paired by position and the shorter list sets the count; earlier
    // contents of errors are dropped.
    virtual void GetMassErrorsPpm(ICalibrationTransformatorPtr transformator, const Values& raws,
                                  const Values& references, Values& errors) = 0;
    virtual double GetMassErrorPpm(ICalibrationTransformatorPtr transformator, double raw, double reference) = 0;
    // The divisor is n - k, so 5 points with k = 5 give -1.0. Points with a reference at or below
    // 0 add no error but still count in n.
    virtual double GetMassErrorStdDevUnbiased(ICalibrationTransformatorPtr transformator, const Values& raws,
                                              const Values& references, unsigned int k) = 0;
    // Here a reference at or below 0 enters with its full difference. Fewer than two points give
    // 0.0.
    virtual double GetMassErrorStdDev(ICalibrationTransformatorPtr transformator, const Values& raws,
                                      const Values& references) = 0;
    virtual double GetMassErrorStdDevPpmUnbiased(ICalibrationTransformatorPtr transformator, const Values& raws,
                                                 const Values& references, unsigned int k) = 0;
    virtual double GetMassErrorStdDevPpm(ICalibrationTransformatorPtr transformator, const Values& raws,
                                         const Values& references) = 0;
    // The chain's checker with both bounds set in place (decorators outside it are
    // not part of the result), or a new checker around a deep copy of the chain.
    virtual ICalibrationTransformatorPtr SetRawBounds(ICalibrationTransformatorPtr transformator, double minRaw,
                                                      double maxRaw) = 0;
    // Takes out the outermost raw checker only; without one, the argument comes back unchanged.
    virtual ICalibrationTransformatorPtr RemoveRawBoundsChecker(ICalibrationTransformatorPtr transformator) = 0;
    // minRaw and maxRaw keep their old values when the result is false.
    virtual bool GetRawBounds(ICalibrationTransformatorPtr transformator, double& minRaw, double& maxRaw) = 0;
    virtual bool HasRawBoundsChecker(ICalibrationTransformatorPtr transformator) = 0;
    virtual ICalibrationTransformatorRawBoundsCheckerPtr
    FindRawBoundsChecker(ICalibrationTransformatorPtr transformator) = 0;
    virtual ICalibrationTransformatorPtr SetIndexBounds(ICalibrationTransformatorPtr transformator, int first,
                                                        int last) = 0;
    virtual ICalibrationTransformatorPtr SetIndexBounds(ICalibrationTransformatorPtr transformator, double first,
                                                        double last) = 0;
    // Fractions are cut off toward zero, so stored bounds of -1.5 and 7.9 read as -1 and 7; the
    // double overload returns them unrounded.
    virtual bool GetIndexBounds(ICalibrationTransformatorPtr transformator, int& first, int& last) = 0;
    virtual bool GetIndexBounds(ICalibrationTransformatorPtr transformator, double& first, double& last) = 0;
    virtual bool HasIndexBoundsChecker(ICalibrationTransformatorPtr transformator) = 0;
    virtual ICalibrationTransformatorIndexBoundsCheckerPtr
    FindIndexBoundsChecker(ICalibrationTransformatorPtr transformator) = 0;
    virtual ICalibrationTransformatorPtr RemoveIndexBoundsChecker(ICalibrationTransformatorPtr transformator) = 0;
    virtual bool HasHPC(ICalibrationTransformatorPtr transformator) = 0;
    // Gives the same result as FindHPC, null included.
    virtual ICalibrationTransformatorHPCPtr GetHPC(ICalibrationTransformatorPtr transformator) = 0;
    virtual ICalibrationTransformatorHPCPtr FindHPC(ICalibrationTransformatorPtr transformator) = 0;
    virtual ICalibrationTransformatorPtr RemoveHPC(ICalibrationTransformatorPtr transformator) = 0;
};

typedef boost::shared_ptr<ICalibrationUtilities> ICalibrationUtilitiesPtr;

// A new utilities object on every call.
ICalibrationUtilitiesPtr createCalibrationUtilities();

}} // namespace mivo::calibration
