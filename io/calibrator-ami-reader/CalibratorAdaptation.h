// Adapting a spectrum's own transformator (the base) to the reference calibrator found for
// it: a conversion into the reference's model family where one exists, then either the
// reference's functional with the base's physical constants, or the temperature
// compensation of the reference under the base's measured conditions.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibrator-ami-reader/TransformatorServices.h"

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

// Replaces the base by its adaptation; errors of the compensation itself become CACException
// with the caught message as a hint.
void AdaptCalibratorToReference(const TransformatorServices& services, mivo::calibration::ICalibrationTransformatorPtr& base,
                                const mivo::calibration::ICalibrationTransformatorPtr& reference);

}} // namespace mivo::io
