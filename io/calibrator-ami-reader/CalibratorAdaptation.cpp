// The conversions between time-of-flight families and the adaptation step.
#include "io/calibrator-ami-reader/CalibratorAdaptation.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/ICalibrationConstantsPhysicalTOF.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"

#include <boost/pointer_cast.hpp>

#include <exception>

namespace mivo { namespace io {

namespace {

namespace strategy = mivo::calibration::CalibrationStrategy;
using mivo::calibration::ICalibrationConstantsFunctionalPtr;
using mivo::calibration::ICalibrationConstantsFunctionalTemperatureCompensation;
using mivo::calibration::ICalibrationConstantsPhysicalPtr;
using mivo::calibration::ICalibrationTransformatorPtr;

// Fits a spectrum's transformator, the base, to a reference calibrator. A base of another model
// family is first rebuilt for the reference's family where a conversion exists; the adaptation
// then either combines the reference's functional constants with the base's physical ones or, for
// temperature-compensated references, applies a compensation function obtained from the services.
// These functions are kept per reference behind a mutex, so spectra sharing a reference also share
// the preparation. The base is passed by reference and replaced only once its successor has been
// built.
bool isTemperatureCompensatedTof(int s) {
    return s == strategy::TOF_TEMPERATURE_COMPENSATED || s == strategy::TOF2_TEMPERATURE_COMPENSATED;
}

// The base rebuilt from its own constants, each taken as the interface of its family: a
// constants object of another family goes on empty, and the factory refuses it.
template <class Functional>
ICalibrationTransformatorPtr rebuiltAsTof(const TransformatorServices& services,
                                          const ICalibrationTransformatorPtr& base) {
    // The template argument decides which functional interface is required, while the physical
    // constants are required as TOF in either case. A failed cast gives a null pointer, not an
    // exception.
    const ICalibrationConstantsFunctionalPtr functional =
        boost::dynamic_pointer_cast<Functional>(base->GetFunctionalConstants());
    const ICalibrationConstantsPhysicalPtr physical =
        boost::dynamic_pointer_cast<mivo::calibration::ICalibrationConstantsPhysicalTOF>(base->GetPhysicalConstants());
    return CreateCalibratorFromConstants(services, functional, physical);
}

} // namespace

ICalibrationTransformatorPtr CreateCalibratorFromConstants(const TransformatorServices& services,
                                                           const ICalibrationConstantsFunctionalPtr& functional,
                                                           const ICalibrationConstantsPhysicalPtr& physical) {
    return services.fromConstants(functional, physical);
}

// Handles three pairs: a TOF or TOF temperature-compensated base for either TOF2 reference, and a
// TOF2 temperature-compensated base for a TOF temperature-compensated reference. Any other pair
// gives false, including equal strategies, so a caller has to compare the strategies itself before
// reading false as incompatible.
bool ConvertCalibratorToReferenceModel(const TransformatorServices& services, int r, ICalibrationTransformatorPtr& base) {
    const int b = base->GetCalibrationStrategy();
    if (r == strategy::TOF2 || r == strategy::TOF2_TEMPERATURE_COMPENSATED) {
        // The compensated base is rebuilt through its temperature-compensation interface, the
        // plain one below through the TOF1 interface.
        if (b == strategy::TOF_TEMPERATURE_COMPENSATED) {
            base = rebuiltAsTof<ICalibrationConstantsFunctionalTemperatureCompensation>(services, base);
            return true;
        }
        // A plain TOF base is accepted for a temperature-compensated TOF2 reference too, since
        // both reference strategies share this branch.
        if (b == strategy::TOF) {
            base = rebuiltAsTof<mivo::calibration::ICalibrationConstantsFunctionalTOF1>(services, base);
            return true;
        }
        return false;
    }
    if (r == strategy::TOF_TEMPERATURE_COMPENSATED && b == strategy::TOF2_TEMPERATURE_COMPENSATED)
        return ConvertTof2TcToTof1Tc(services, base);
    return false;
}

// One functional object has to offer two interfaces here: TOF2 for the coefficients and
// temperature compensation for temperatures, factors and mode. If either interface or the physical
// constants are missing, the result is false and the base is untouched.
bool ConvertTof2TcToTof1Tc(const TransformatorServices& services, ICalibrationTransformatorPtr& base) {
    const ICalibrationConstantsFunctionalPtr functional = base->GetFunctionalConstants();
    const auto tof2 = boost::dynamic_pointer_cast<mivo::calibration::ICalibrationConstantsFunctionalTOF2>(functional);
    if (!tof2)
        return false;
    const auto compensated = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(functional);
    const ICalibrationConstantsPhysicalPtr physical = base->GetPhysicalConstants();
    if (!compensated || !physical)
        return false;
    // c0, c1 and c2 carry over unchanged along with the compensation data; the physical constants
    // are reused as the same object.
    const ICalibrationConstantsFunctionalPtr tof1 = mivo::calibration::createConstantsFunctionalTOF1TemperatureCompensation(
        tof2->GetC0(), tof2->GetC1(), tof2->GetC2(), compensated->GetTemperatures(),
        compensated->GetCorrectionFactors(), compensated->GetCompensationMode());
    // The right side is complete before the assignment, so an error from the factory leaves the
    // caller's base in place.
    base = CreateCalibratorFromConstants(services, tof1, physical);
    return true;
}

std::shared_ptr<const TransformatorServices::Compensation>
PreparedCompensations::to(const TransformatorServices& services, const ICalibrationTransformatorPtr& reference) {
    {
        // The lock covers only the search and is released at the end of this block, so a slow
        // preparation does not hold up threads asking for other references.
        const std::lock_guard<std::mutex> lock(mutex_);
        // Entries are matched by pointer identity, not by content: two equal references held in
        // separate objects get one entry each.
        for (const auto& entry : prepared_)
            if (entry.first == reference)
                return entry.second;
    }
    // Prepared outside the lock; two threads that both prepare one keep the first.
    const auto compensation =
        std::make_shared<const TransformatorServices::Compensation>(services.compensationTo(reference));
    const std::lock_guard<std::mutex> lock(mutex_);
    // The search is repeated because another thread may have added the entry in between. If A and
    // B both miss and A stores first, B finds A's entry here, returns it and drops its own, so a
    // reference is never listed twice.
    for (const auto& entry : prepared_)
        if (entry.first == reference)
            return entry.second;
    prepared_.emplace_back(reference, compensation);
    return compensation;
}

// Callers still holding a compensation keep it alive through their shared pointer; only the list
// lets go of it.
void PreparedCompensations::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    prepared_.clear();
}

// The reference must not be null, and the base must not be null either, as its physical constants
// are read directly.
void AdaptCalibratorToReference(const TransformatorServices& services, ICalibrationTransformatorPtr& base,
                                const ICalibrationTransformatorPtr& reference, PreparedCompensations* prepared) {
    if (!isTemperatureCompensatedTof(reference->GetCalibrationStrategy())) {
        // A reference without temperature compensation supplies the functional constants and the
        // spectrum keeps its own physical ones. Factory errors leave here unwrapped, since this
        // branch lies outside the try block.
        base = CreateCalibratorFromConstants(services, reference->GetFunctionalConstants(), base->GetPhysicalConstants());
        return;
    }
    // Obtained before the try block, so an error while preparing the compensation reaches the
    // caller in its own type; only applying it is translated to CACException. Without a cache the
    // function is prepared for this one call.
    const std::shared_ptr<const TransformatorServices::Compensation> compensate =
        prepared ? prepared->to(services, reference)
                 : std::make_shared<const TransformatorServices::Compensation>(services.compensationTo(reference));
    try {
        base = (*compensate)(base);
    } catch (const std::exception& e) {
        MIVO_THROW(CACException("The analysis contains invalid internal data. The internal calibration information "
                                "is invalid. Please reload the raw data. (Hint: '" +
                                std::string(e.what()) + "')"));
    }
}

}} // namespace mivo::io
