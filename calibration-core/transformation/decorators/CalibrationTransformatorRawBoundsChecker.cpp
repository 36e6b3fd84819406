// The raw conversions the raw-bounds checker clamps.
#include "calibration-core/transformation/decorators/CalibrationTransformatorRawBoundsChecker.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Transformation {

// Keeps the raw side of the conversions defined here inside the bounds, so the place of the clamp
// depends on direction. Where raw values are the result, the decorated transformator runs first
// and its output is clamped; where they are the input, they are clamped before the decorated call.
// With bounds 0 and 1000, a raw value of 1200 is therefore converted to mass as if it were 1000.
// Masses and indices themselves are not limited here. The bounds are read at each call, so a
// changed bound takes effect on the next conversion.
CalibrationTransformatorRawBoundsChecker::CalibrationTransformatorRawBoundsChecker(
    const ICalibrationTransformatorPtr& decorated, double minRaw, double maxRaw)
    : BoundsCheckingDecorator(decorated, minRaw, maxRaw) {}

// Cloning makes this the most derived class, so it must pass other to each virtual base itself.
CalibrationTransformatorRawBoundsChecker::CalibrationTransformatorRawBoundsChecker(
    const CalibrationTransformatorRawBoundsChecker& other)
    : ICloneable(other), ICalibrationTransformatorDecorator(other), ICalibrationTransformatorRawBoundsChecker(other), ICalibrationTransformator(other),
      ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other), BoundsCheckingDecorator(other) {}

// Goes through the copy constructor above, so a new member has to be copied there to reach the
// clone.
boost::shared_ptr<ICloneable> CalibrationTransformatorRawBoundsChecker::Clone() const {
    return boost::make_shared<CalibrationTransformatorRawBoundsChecker>(*this);
}

void CalibrationTransformatorRawBoundsChecker::MassesToRaws(std::vector<double>& values) const {
    decorated().MassesToRaws(values);
    // Must follow the inner call: until then the vector still holds masses.
    clamp(values);
}

void CalibrationTransformatorRawBoundsChecker::MassesToRaws(const std::vector<double>& masses,
                                                            std::vector<double>& raws) const {
    decorated().MassesToRaws(masses, raws);
    clamp(raws);
}

double CalibrationTransformatorRawBoundsChecker::MassToRaw(double mass) const {
    return clamp(decorated().MassToRaw(mass));
}

void CalibrationTransformatorRawBoundsChecker::RawsToMasses(std::vector<double>& values) const {
    // Here the clamp comes first, since the same vector holds raw values before the inner call and
    // masses after it.
    clamp(values);
    decorated().RawsToMasses(values);
}

void CalibrationTransformatorRawBoundsChecker::RawsToMasses(const std::vector<double>& raws,
                                                            std::vector<double>& masses) const {
    // The input is const and must stay as the caller gave it, so the clamp works on a copy, at the
    // price of one allocation per call.
    std::vector<double> clamped(raws);
    clamp(clamped);
    decorated().RawsToMasses(clamped, masses);
}

double CalibrationTransformatorRawBoundsChecker::RawToMass(double raw) const {
    return decorated().RawToMass(clamp(raw));
}

void CalibrationTransformatorRawBoundsChecker::IndicesToRaws(const std::vector<int>& indices,
                                                             std::vector<double>& raws) const {
    // The indices go in as given; an index outside the model's usual range is caught only through
    // the raw value it produces.
    decorated().IndicesToRaws(indices, raws);
    clamp(raws);
}

double CalibrationTransformatorRawBoundsChecker::IndexToRaw(int index) const {
    return clamp(decorated().IndexToRaw(index));
}

void CalibrationTransformatorRawBoundsChecker::DIndicesToRaws(std::vector<double>& values) const {
    decorated().DIndicesToRaws(values);
    clamp(values);
}

void CalibrationTransformatorRawBoundsChecker::DIndicesToRaws(const std::vector<double>& dindices,
                                                              std::vector<double>& raws) const {
    decorated().DIndicesToRaws(dindices, raws);
    clamp(raws);
}

double CalibrationTransformatorRawBoundsChecker::DIndexToRaw(double dindex) const {
    // Fractional indices follow the same rule as whole ones: the result is limited, not the
    // argument.
    return clamp(decorated().DIndexToRaw(dindex));
}

void CalibrationTransformatorRawBoundsChecker::RawsToIndices(const std::vector<double>& raws,
                                                             std::vector<int>& indices) const {
    std::vector<double> clamped(raws);
    clamp(clamped);
    decorated().RawsToIndices(clamped, indices);
}

void CalibrationTransformatorRawBoundsChecker::RawsToDIndices(std::vector<double>& values) const {
    // No copy is needed in this form, because the caller's vector is about to be overwritten with
    // indices anyway.
    clamp(values);
    decorated().RawsToDIndices(values);
}

void CalibrationTransformatorRawBoundsChecker::RawsToDIndices(const std::vector<double>& raws,
                                                              std::vector<double>& dindices) const {
    std::vector<double> clamped(raws);
    clamp(clamped);
    decorated().RawsToDIndices(clamped, dindices);
}

// Succeeds for anything offering the raw-bounds interface, so an index-bounds checker is refused
// although it is also a decorator. The outputs are valid only when this returns true.
bool CalibrationTransformatorRawBoundsChecker::boundsOfSameKind(const ICalibrationTransformatorConstPtr& other,
                                                                double& min, double& max,
                                                                ICalibrationTransformatorPtr& otherDecorated) const {
    const boost::shared_ptr<const ICalibrationTransformatorRawBoundsChecker> checker =
        boost::dynamic_pointer_cast<const ICalibrationTransformatorRawBoundsChecker>(other);
    if (!checker)
        return false;
    min = checker->GetMinRaw();
    max = checker->GetMaxRaw();
    otherDecorated = checker->GetDecoratedTransformator();
    return true;
}

}}} // namespace mivo::calibration::Transformation
