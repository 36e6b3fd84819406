// Adapting a spectrum's own transformator (the base) to the reference calibrator found for
// it: a conversion into the reference's model family where one exists, then either the
// reference's functional with the base's physical constants, or the temperature
// compensation of the reference under the base's measured conditions.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibrator-ami-reader/TransformatorServices.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mivo { namespace io {

// The factory's model for the two constants; its errors propagate.
mivo::calibration::ICalibrationTransformatorPtr
CreateCalibratorFromConstants(const TransformatorServices& services,
                              const mivo::calibration::ICalibrationConstantsFunctionalPtr& functional,
                              const mivo::calibration::ICalibrationConstantsPhysicalPtr& physical);

// True when the base was rebuilt for the family of reference strategy r; false leaves it.
bool ConvertCalibratorToReferenceModel(const TransformatorServices& services, int referenceStrategy,
                                       mivo::calibration::ICalibrationTransformatorPtr& base);

// A TOF2 temperature-compensated base as a TOF temperature-compensated one (c3 and dm dropped).
bool ConvertTof2TcToTof1Tc(const TransformatorServices& services, mivo::calibration::ICalibrationTransformatorPtr& base);

// The compensation to each reference, prepared by the services at its first use and
// kept: preparing one copies the reference, which every spectrum would pay again.
// Only successes are kept; calls may come from several threads.
class PreparedCompensations {
public:
    // Shared, so that a caller holds it without copying the function it wraps.
    std::shared_ptr<const TransformatorServices::Compensation>
    to(const TransformatorServices& services, const mivo::calibration::ICalibrationTransformatorPtr& reference);
    void clear();

private:
    std::mutex mutex_;
    // Few references per file: a list. Holding each reference keeps its address its own.
    std::vector<std::pair<mivo::calibration::ICalibrationTransformatorPtr,
                          std::shared_ptr<const TransformatorServices::Compensation>>>
        prepared_;
};

// Replaces the base by its adaptation; errors of the compensation itself become CACException
// with the caught message as a hint. Compensations come from prepared where one is given.
void AdaptCalibratorToReference(const TransformatorServices& services, mivo::calibration::ICalibrationTransformatorPtr& base,
                                const mivo::calibration::ICalibrationTransformatorPtr& reference,
                                PreparedCompensations* prepared = nullptr);

}} // namespace mivo::io
