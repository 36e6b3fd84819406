// Forwarding of the mass-correcting decorators: inner conversion and correction
// in the order the direction asks for, batches in place or into the output.
#include "calibration-core/transformation/decorators/MassCorrectingDecorator.h"

#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Transformation {

// Places a mass correction between the caller and the wrapped transformator, which therefore works
// in inner masses only. Masses coming in are corrected with MassToInnerMass or its batch form
// before the decorated call; masses coming out pass through InnerMassToMass or its batch form
// after it. If mass 1000 corresponds to inner mass 999.5, MassToRaw hands 999.5 inward and
// RawToMass turns 999.5 back into 1000. Swapping the two steps would apply the correction to raw
// values or indices.
void MassCorrectingDecorator::MassesToRaws(std::vector<double>& values) const {
    MassesToInnerMasses(values);
    decorated().MassesToRaws(values);
}

void MassCorrectingDecorator::MassesToRaws(const std::vector<double>& masses, std::vector<double>& raws) const {
    // The output vector doubles as the work area, which leaves masses unchanged and avoids a
    // temporary.
    raws = masses;
    MassesToInnerMasses(raws);
    decorated().MassesToRaws(raws);
}

double MassCorrectingDecorator::MassToRaw(double mass) const { return decorated().MassToRaw(MassToInnerMass(mass)); }

void MassCorrectingDecorator::RawsToMasses(std::vector<double>& values) const {
    decorated().RawsToMasses(values);
    // The correction runs last, once the vector holds inner masses instead of raw values.
    InnerMassesToMasses(values);
}

void MassCorrectingDecorator::RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const {
    decorated().RawsToMasses(raws, masses);
    InnerMassesToMasses(masses);
}

double MassCorrectingDecorator::RawToMass(double raw) const { return InnerMassToMass(decorated().RawToMass(raw)); }

void MassCorrectingDecorator::MassesToIndices(const std::vector<double>& masses, std::vector<int>& indices) const {
    // The output holds ints and cannot carry the corrected masses, so this batch needs a
    // temporary.
    std::vector<double> innerMasses(masses);
    MassesToInnerMasses(innerMasses);
    decorated().MassesToIndices(innerMasses, indices);
}

int MassCorrectingDecorator::MassToIndex(double mass) const {
    return decorated().MassToIndex(MassToInnerMass(mass));
}

void MassCorrectingDecorator::MassesToDIndices(std::vector<double>& values) const {
    MassesToInnerMasses(values);
    decorated().MassesToDIndices(values);
}

void MassCorrectingDecorator::MassesToDIndices(const std::vector<double>& masses,
                                               std::vector<double>& dindices) const {
    // Overwrites whatever dindices held, then both steps run in place on it.
    dindices = masses;
    MassesToInnerMasses(dindices);
    decorated().MassesToDIndices(dindices);
}

double MassCorrectingDecorator::MassToDIndex(double mass) const {
    return decorated().MassToDIndex(MassToInnerMass(mass));
}

void MassCorrectingDecorator::DIndicesToMasses(std::vector<double>& values) const {
    decorated().DIndicesToMasses(values);
    InnerMassesToMasses(values);
}

void MassCorrectingDecorator::DIndicesToMasses(const std::vector<double>& dindices,
                                               std::vector<double>& masses) const {
    decorated().DIndicesToMasses(dindices, masses);
    InnerMassesToMasses(masses);
}

double MassCorrectingDecorator::DIndexToMass(double dindex) const {
    return InnerMassToMass(decorated().DIndexToMass(dindex));
}

void MassCorrectingDecorator::IndexRangeToMasses(int first, int last, std::vector<double>& masses) const {
    decorated().IndexRangeToMasses(first, last, masses);
    // The correction covers the whole vector, so it relies on the inner call having replaced the
    // old contents; leftover entries would be corrected as well.
    InnerMassesToMasses(masses);
}

void MassCorrectingDecorator::IndicesToMasses(const std::vector<int>& indices, std::vector<double>& masses) const {
    decorated().IndicesToMasses(indices, masses);
    InnerMassesToMasses(masses);
}

double MassCorrectingDecorator::IndexToMass(int index) const {
    return InnerMassToMass(decorated().IndexToMass(index));
}

// Compares layer by layer: both sides must be decorators, and their inner transformators must be
// equal in turn, so the order of nesting counts. Null or an undecorated model gives false.
bool MassCorrectingDecorator::IsEqual(const ICalibrationTransformatorConstPtr& other) const {
    const boost::shared_ptr<const ICalibrationTransformatorDecorator> otherDecorator =
        boost::dynamic_pointer_cast<const ICalibrationTransformatorDecorator>(other);
    if (!otherDecorator)
        return false;
    if (!decorated().IsEqual(otherDecorator->GetDecoratedTransformator()))
        return false;
    // Receives other itself and not its inner transformator, because the correction belongs to the
    // outer layer.
    return HasEqualCorrection(other);
}

}}} // namespace mivo::calibration::Transformation
