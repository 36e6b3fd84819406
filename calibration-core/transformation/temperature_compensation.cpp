// The temperature compensator and the adding and reading of temperature
// information; one process-wide factory builds the compensated transformators.
#include "calibration-core/transformation/temperature_compensation.h"

#include "calibration-core/Clone.h"
#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/InterfaceCast.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration {

namespace {

// Moves a measured calibration onto a temperature-compensated reference, and adds temperature data
// to plain TOF1 or TOF2 transformators or reads it back. SetReference stores a copy of the
// reference with its constants, temperatures and correction factors; Compensate clones that
// reference, gives the clone the measurement's physical constants and leaves the functional ones
// to compensateCopy. Successive compensations share the reference members and only read them, so
// the changes land on the clone. Adding refuses a transformator that already carries compensated
// constants, whatever their mode, while reading treats constants with compensation switched off as
// absent.
typedef ICalibrationConstantsFunctionalTemperatureCompensation TemperatureCompensated;

// Created before any other code of the library runs, only read afterwards.
const ICalibrationTransformatorFactoryPtr sharedFactory =
    boost::make_shared<Transformation::CalibrationTransformatorFactory>();

ICalibrationTransformatorPtr cloneOf(const ICalibrationTransformatorConstPtr& transformator) {
    return CloneTransformator(boost::const_pointer_cast<ICalibrationTransformator>(transformator));
}

// Goes through GetFunctionalConstants because the result may be changed, as compensateCopy does.
// Constants without the compensation interface give null, which SetReference and Compensate test
// for.
boost::shared_ptr<TemperatureCompensated> compensatedConstants(const ICalibrationTransformator& transformator) {
    return interfacePointerCast<TemperatureCompensated>(transformator.GetFunctionalConstants());
}

// The same only to be read, without a copy where the model allows.
boost::shared_ptr<const TemperatureCompensated> viewCompensatedConstants(const ICalibrationTransformator& transformator) {
    return interfacePointerCast<const TemperatureCompensated>(transformator.ViewFunctionalConstants());
}

// The compensated constants where they compensate anything, else null.
boost::shared_ptr<const TemperatureCompensated> compensatingConstants(const ICalibrationTransformator& transformator) {
    auto constants = viewCompensatedConstants(transformator);
    // Constants can implement the compensation interface and still have it switched off: with
    // temperatures {25, 30} and mode NO_COMPENSATION the pointer is reset, and the readers see the
    // same as for a plain model. The null test comes first because the mode is read through the
    // pointer.
    if (constants && TemperatureCompensated::compensationModeFromInt(constants->GetCompensationMode()) ==
                         TemperatureCompensated::NO_COMPENSATION)
        constants.reset();
    return constants;
}

} // namespace

namespace TemperatureCompensation {

boost::shared_ptr<ICloneable> CalibrationTemperatureCompensator::Clone() const {
    return boost::make_shared<CalibrationTemperatureCompensator>(*this);
}

ICalibrationTransformatorPtr
CalibrationTemperatureCompensator::Compensate(const ICalibrationTransformatorConstPtr& measured) const {
    if (!measured || !m_reference)
        return ICalibrationTransformatorPtr();
    const auto measuredConstants = viewCompensatedConstants(*measured);
    // A reference set through SetReferenceTransformator may lack compensated
    // constants; like an uncompensated measurement it gets the plain copy.
    const auto referenceConstants = m_referenceConstants ? m_referenceConstants : compensatedConstants(*m_reference);
    // This exit comes before the physical constants are adopted, so the copy keeps the reference's
    // own ones.
    if (!measuredConstants || !referenceConstants)
        return CloneTransformator(m_reference);
    const std::vector<double> measuredTemperatures = measuredConstants->GetTemperatures();
    const ICalibrationConstantsPhysicalPtr measuredPhysical = measured->GetPhysicalConstants();
    // The clone brings the reference's functional constants; the measurement contributes only its
    // temperatures and physical constants. m_reference itself must stay unchanged, since the next
    // call clones it again.
    const ICalibrationTransformatorPtr result = CloneTransformator(m_reference);
    result->AdoptPhysicalConstants(measuredPhysical);
    // The constants to be changed are taken from the clone, not from m_referenceConstants: setting
    // the measured temperatures on the latter would distort every later compensation. Reference
    // temperatures and factors come from the members, so values given through their setters take
    // effect without touching the reference.
    compensateCopy(*result, compensatedConstants(*result), measuredTemperatures, referenceConstants, m_temperatures,
                   m_factors);
    return result;
}

// A null reference is ignored and leaves the earlier one in force.
void CalibrationTemperatureCompensator::SetReference(const ICalibrationTransformatorConstPtr& reference) {
    if (!reference)
        return;
    const auto constants = compensatedConstants(*reference);
    m_reference = cloneOf(reference);
    // A copy of the reference's constants, only read from now on: every compensation
    // would otherwise copy them out of the reference again.
    m_referenceConstants = constants;
    // Without compensated constants the earlier temperatures and factors stay in the members;
    // Compensate then returns the plain copy without using them.
    if (constants) {
        m_temperatures = constants->GetTemperatures();
        m_factors = constants->GetCorrectionFactors();
    }
    m_modeInfo = reference->GetMeasurementModeInfo();
}

} // namespace TemperatureCompensation

void compensateCopy(ICalibrationTransformator& copy,
                    const ICalibrationConstantsFunctionalTemperatureCompensationPtr& copyConstants,
                    const std::vector<double>& measuredTemperatures,
                    const ICalibrationConstantsFunctionalTemperatureCompensationPtr& referenceConstants,
                    const std::vector<double>& referenceTemperatures, const std::vector<double>& factors) {
    // The order matters: the temperatures and the adaptation must be complete before the constants
    // are adopted, because a time-of-flight model derives its coefficients at adoption and would
    // not notice later changes. copyConstants must not be null.
    copyConstants->SetTemperatures(measuredTemperatures);
    copyConstants->AdaptToReference(referenceConstants, referenceTemperatures, factors);
    copy.AdoptFunctionalConstants(copyConstants);
    copy.SetMeasurementModeInfo(IMeasurementModeInfoPtr());
}

ICalibrationTransformatorPtr addTemperatureCompensationInfo(const ICalibrationTransformatorConstPtr& transformator,
                                                            const TemperatureCompensationInfo& info) {
    // The test is for the interface and not for the mode, so constants with NO_COMPENSATION are
    // refused as well.
    if (viewCompensatedConstants(*transformator))
        MIVO_THROW(std::runtime_error("Already contains temp-comp info."));
    // An HPC transformator decorates another one, and it is the decorated one whose strategy and
    // constants are examined; otherwise base is the argument itself.
    const auto hpc = interfacePointerCast<const ICalibrationTransformatorHPC>(transformator);
    const ICalibrationTransformatorConstPtr base = hpc ? hpc->GetDecoratedTransformator() : transformator;
    ICalibrationTransformatorPtr result;
    switch (base->GetCalibrationStrategy()) {
    case CalibrationStrategy::TOF: {
        const auto tof1 =
            interfacePointerCast<const ICalibrationConstantsFunctionalTOF1>(base->ViewFunctionalConstants());
        // The strategy value alone does not prove the type of the constants, so a failed cast ends
        // like an unknown strategy.
        if (!tof1)
            MIVO_THROW(std::runtime_error("Non-supported strategy."));
        const auto constants = createConstantsFunctionalTOF1TemperatureCompensation(
            tof1->GetC0(), tof1->GetC1(), tof1->GetC2(), info.temperatures, info.correctionFactors, info.mode);
        if (hpc) {
            // The decorator is cloned as a whole and the new constants go into the clone's inner
            // transformator, so the result is still an HPC transformator.
            const auto copy =
                Clone<ICalibrationTransformatorHPC>(boost::const_pointer_cast<ICalibrationTransformatorHPC>(hpc));
            copy->GetDecoratedTransformator()->SetFunctionalConstants(constants);
            return interfacePointerCast<ICalibrationTransformator>(copy);
        }
        // The factory keeps the very constants object it is handed, which works because that
        // object was created just above and is not changed afterwards.
        result = sharedFactory->createTransformatorKeeping(constants, base->GetPhysicalConstants());
        break;
    }
    case CalibrationStrategy::TOF2: {
        if (hpc)
            MIVO_THROW(std::runtime_error("TOF2+HPC not supported."));
        const auto tof2 =
            interfacePointerCast<const ICalibrationConstantsFunctionalTOF2>(base->ViewFunctionalConstants());
        if (!tof2)
            MIVO_THROW(std::runtime_error("Non-supported strategy."));
        const auto constants = createConstantsFunctionalTOF2TemperatureCompensation(
            tof2->GetC0(), tof2->GetC1(), tof2->GetC2(), tof2->GetC3(), tof2->GetDm(), info.temperatures,
            info.correctionFactors, info.mode);
        result = sharedFactory->createTransformatorKeeping(constants, base->GetPhysicalConstants());
        break;
    }
    default: MIVO_THROW(std::runtime_error("Non-supported strategy."));
    }
    // The new transformator was built from constants alone, so the index offset has to be carried
    // over separately.
    result->SetIndexOffset(transformator->GetIndexOffset());
    return result;
}

TemperatureCompensationInfo getTemperatureCompensationInfo(const ICalibrationTransformator& transformator) {
    TemperatureCompensationInfo info;
    const auto constants = compensatingConstants(transformator);
    if (!constants)
        return info;
    info.temperatures = constants->GetTemperatures();
    info.correctionFactors = constants->GetCorrectionFactors();
    info.mode = TemperatureCompensated::compensationModeFromInt(constants->GetCompensationMode());
    return info;
}

std::vector<double> getCompensationTemperatures(const ICalibrationTransformator& transformator) {
    // Goes through the same mode check as getTemperatureCompensationInfo, so both agree on when
    // there are no temperatures, but it copies just the one vector.
    const auto constants = compensatingConstants(transformator);
    return constants ? constants->GetTemperatures() : std::vector<double>();
}

}} // namespace mivo::calibration
