// The index conversions the index-bounds checker clamps, and its width window.
#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"

#include "calibration-core/transformation/policies/IndexRounding.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>

namespace mivo { namespace calibration { namespace Transformation {

// Sends mass and raw conversions to the wrapped transformator, then clamps the indices that come
// back into the m_min and m_max held by BoundsCheckingDecorator. Incoming masses and raw values
// pass through untouched, because the bounds apply to the index side alone. The width conversion
// works differently: it builds on this class's own clamped MassToDIndex and shifts its window so
// that it stays within the bounds. IndexToRaw takes an index as input and forwards it without a
// clamp.
CalibrationTransformatorIndexBoundsChecker::CalibrationTransformatorIndexBoundsChecker() = default;

CalibrationTransformatorIndexBoundsChecker::CalibrationTransformatorIndexBoundsChecker(
    const ICalibrationTransformatorPtr& decorated, double minIndex, double maxIndex)
    : BoundsCheckingDecorator(decorated, minIndex, maxIndex) {}

// The virtual bases are named here because the most derived class initialises them; one left out
// would be default-constructed instead of copied.
CalibrationTransformatorIndexBoundsChecker::CalibrationTransformatorIndexBoundsChecker(
    const CalibrationTransformatorIndexBoundsChecker& other)
    : ICloneable(other), ICalibrationTransformatorDecorator(other), ICalibrationTransformatorIndexBoundsChecker(other), ICalibrationTransformator(other),
      ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other), BoundsCheckingDecorator(other) {}

// A class derived from this one needs its own Clone, or its copies would be cut down to this type.
boost::shared_ptr<ICloneable> CalibrationTransformatorIndexBoundsChecker::Clone() const {
    return boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(*this);
}

void CalibrationTransformatorIndexBoundsChecker::MassesToIndices(const std::vector<double>& masses,
                                                                 std::vector<int>& indices) const {
    decorated().MassesToIndices(masses, indices);
    clamp(indices);
}

// Clamps before rounding, so the rounding sees a value already inside the bounds. MassesToIndices
// instead clamps integers that the inner transformator has rounded itself.
int CalibrationTransformatorIndexBoundsChecker::MassToIndex(double mass) const {
    return roundToIndex(clamp(decorated().MassToDIndex(mass)));
}

void CalibrationTransformatorIndexBoundsChecker::MassesToDIndices(std::vector<double>& values) const {
    decorated().MassesToDIndices(values);
    // The vector holds indices only after the inner call; clamping earlier would hold masses
    // against index bounds.
    clamp(values);
}

void CalibrationTransformatorIndexBoundsChecker::MassesToDIndices(const std::vector<double>& masses,
                                                                  std::vector<double>& dindices) const {
    decorated().MassesToDIndices(masses, dindices);
    clamp(dindices);
}

double CalibrationTransformatorIndexBoundsChecker::MassToDIndex(double mass) const {
    return clamp(decorated().MassToDIndex(mass));
}

double CalibrationTransformatorIndexBoundsChecker::MassWidthToDIndexWidth(double mass, double massWidth) const {
    const double half = massWidth * 0.5;
    const double lo = mass - half;
    const double hi = mass + half;
    // IndexToMass takes an int, and a bare cast of a double beyond the int range is undefined in
    // C++.
    const double mA = IndexToMass(saturatingTruncateToInt(m_min));
    const double mB = IndexToMass(saturatingTruncateToInt(m_max));
    // Mass may fall as the index rises, so the two ends are sorted before use.
    const double mLow = mA < mB ? mA : mB;
    const double mHigh = mA < mB ? mB : mA;
    double result;
    // With a span of 100 to 200 and width 10, mass 102 gives 97 to 107, so the window moves to 100
    // to 110; mass 198 moves to 190 to 200. A width of 200 exceeds the span and is scaled by the
    // average index density: bounds 0 and 101 give 100 * 200 / 100 = 200.
    if (!(mLow > lo) && !(hi > mHigh))
        result = std::fabs(MassToDIndex(hi) - MassToDIndex(lo));
    else if (mLow + massWidth > mHigh)
        result = (m_max - m_min - 1.0) * massWidth / std::fabs(mHigh - mLow);
    else if (mLow > lo)
        result = std::fabs(MassToDIndex(mLow + massWidth) - MassToDIndex(mLow));
    else
        result = std::fabs(MassToDIndex(mHigh) - MassToDIndex(mHigh - massWidth));
    // A zero massWidth inside the span, for example, makes both ends equal, and the caller then
    // gets 1.0 instead of 0.
    return result == 0 ? 1.0 : result;
}

double CalibrationTransformatorIndexBoundsChecker::IndexToRaw(int index) const {
    return decorated().DIndexToRaw(static_cast<double>(index));
}

void CalibrationTransformatorIndexBoundsChecker::RawsToIndices(const std::vector<double>& raws,
                                                               std::vector<int>& indices) const {
    decorated().RawsToIndices(raws, indices);
    clamp(indices);
}

int CalibrationTransformatorIndexBoundsChecker::RawToIndex(double raw) const {
    return clamp(decorated().RawToIndex(raw));
}

void CalibrationTransformatorIndexBoundsChecker::RawsToDIndices(std::vector<double>& values) const {
    decorated().RawsToDIndices(values);
    clamp(values);
}

void CalibrationTransformatorIndexBoundsChecker::RawsToDIndices(const std::vector<double>& raws,
                                                                std::vector<double>& dindices) const {
    decorated().RawsToDIndices(raws, dindices);
    clamp(dindices);
}

double CalibrationTransformatorIndexBoundsChecker::RawToDIndex(double raw) const {
    return clamp(decorated().RawToDIndex(raw));
}

// The kind is decided by interface, not by concrete class. A null or different transformator
// yields false and leaves the three outputs unwritten.
bool CalibrationTransformatorIndexBoundsChecker::boundsOfSameKind(const ICalibrationTransformatorConstPtr& other,
                                                                  double& min, double& max,
                                                                  ICalibrationTransformatorPtr& otherDecorated) const {
    const boost::shared_ptr<const ICalibrationTransformatorIndexBoundsChecker> checker =
        boost::dynamic_pointer_cast<const ICalibrationTransformatorIndexBoundsChecker>(other);
    if (!checker)
        return false;
    min = checker->GetMinIndex();
    max = checker->GetMaxIndex();
    otherDecorated = checker->GetDecoratedTransformator();
    return true;
}

}}} // namespace mivo::calibration::Transformation
