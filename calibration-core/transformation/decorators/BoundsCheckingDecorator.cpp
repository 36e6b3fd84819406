// Bounds, clamps, equality and dump shared by the raw and the index checker.
#include "calibration-core/transformation/decorators/BoundsCheckingDecorator.h"

#include "calibration-core/Clone.h"
#include "calibration-core/transformation/policies/IndexRounding.h"

#include <cmath>

#include <sstream>

namespace mivo { namespace calibration { namespace Transformation {

// Limits values, vectors and integer indices to a lower and an upper bound around a privately
// cloned transformator. The derived checkers decide which conversions run through the clamps, and
// tell the shared equality test and dump their kind, class name and label. Equality first asks the
// other object for its bounds, then compares the inner transformators, then the bounds.
BoundsCheckingDecorator::BoundsCheckingDecorator(const ICalibrationTransformatorPtr& decorated, double min, double max)
    : CalibrationTransformatorDecorator(CloneTransformator(decorated)), m_min(min), m_max(max) {}

// The base's copy constructor would share the inner transformator, so it is cloned here; a setter
// forwarded through the copy then leaves the original's model alone.
BoundsCheckingDecorator::BoundsCheckingDecorator(const BoundsCheckingDecorator& other)
    : CalibrationTransformatorDecorator(CloneTransformator(other.GetDecoratedTransformator())), m_min(other.m_min),
      m_max(other.m_max) {}

void BoundsCheckingDecorator::clamp(std::vector<double>& values) const {
    for (double& x : values) {
        // The lower bound goes first, so crossed bounds end at the upper one: with 10 and 5, the
        // value 7 becomes 10, then 5.
        if (m_min > x)
            x = m_min;
        if (x > m_max)
            x = m_max;
    }
}

int BoundsCheckingDecorator::clamp(int index) const {
    // A bound that is not a number has no int and no effect.
    if (!std::isnan(m_min) && index < saturatingTruncateToInt(m_min))
        index = saturatingTruncateToInt(m_min);
    // With bounds 1.7 and 9.9 the limits are 1 and 9: index 0 becomes 1, 12 becomes 9, and 1
    // passes although it lies below 1.7.
    if (!std::isnan(m_max) && index > saturatingTruncateToInt(m_max))
        index = saturatingTruncateToInt(m_max);
    return index;
}

void BoundsCheckingDecorator::clamp(std::vector<int>& indices) const {
    for (int& i : indices)
        i = clamp(i);
}

bool BoundsCheckingDecorator::IsEqual(const ICalibrationTransformatorConstPtr& other) const {
    double otherMin = 0.0;
    double otherMax = 0.0;
    ICalibrationTransformatorPtr otherDecorated;
    if (!boundsOfSameKind(other, otherMin, otherMax, otherDecorated))
        return false;
    if (!decorated().IsEqual(otherDecorated))
        return false;
    // A NaN bound equals nothing, so a checker with one differs even from its own copy.
    return m_min == otherMin && m_max == otherMax;
}

std::string BoundsCheckingDecorator::ToString() const {
    std::ostringstream os;
    os << className() << GetSerializationPrefix() << std::endl;
    os << decoratedDump();
    os << boundsLabel() << m_min << "," << m_max << "]" << std::endl;
    os << "] " << std::endl;
    return os.str();
}

}}} // namespace mivo::calibration::Transformation
