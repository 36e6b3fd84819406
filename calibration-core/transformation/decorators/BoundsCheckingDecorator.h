// The layer of the two bounds checkers: the bounds, the clamps, equality by
// bounds and the dump frame. The raw and the index checker choose which
// conversions clamp; everything else goes to the decorated transformator.
#pragma once

#include "calibration-core/transformation/decorators/CalibrationTransformatorDecorator.h"

#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class BoundsCheckingDecorator : public CalibrationTransformatorDecorator {
public:
    // Not limited by the bounds.
    std::pair<double, double> monotonicMassRange(double mass) const override {
        return decorated().monotonicMassRange(mass);
    }

    // Same kind of checker, equal decorated transformators, bounds exactly equal.
    bool IsEqual(const ICalibrationTransformatorConstPtr& other) const override;
    std::string ToString() const override;

protected:
    BoundsCheckingDecorator() = default;
    // Keeps a deep copy of decorated; later changes through other holders are not seen.
    BoundsCheckingDecorator(const ICalibrationTransformatorPtr& decorated, double min, double max);
    BoundsCheckingDecorator(const BoundsCheckingDecorator& other);

    // A NaN value passes unchanged, a NaN bound has no effect, min > max gives max.
    double clamp(double value) const {
        const double t = (m_min > value) ? m_min : value;
        return (m_max < t) ? m_max : t;
    }
    void clamp(std::vector<double>& values) const;
    // Bounds truncated toward zero; bounds outside the int range saturate, NaN bounds have no effect.
    void clamp(std::vector<int>& indices) const;
    int clamp(int index) const;

    // The other checker's bounds and decorated transformator when it is a checker of this kind.
    virtual bool boundsOfSameKind(const ICalibrationTransformatorConstPtr& other, double& min, double& max,
                                  ICalibrationTransformatorPtr& otherDecorated) const = 0;
    virtual const char* className() const = 0;
    virtual const char* boundsLabel() const = 0;

    double m_min = 0.0;
    double m_max = 0.0;
};

}}} // namespace mivo::calibration::Transformation
