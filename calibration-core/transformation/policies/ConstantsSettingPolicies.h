// Constants-setting policies: a hook the transformator template runs with its
// stored constants (either may be empty) whenever one of them has been stored,
// before the raw-mass or raw-index policy is updated.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"

namespace mivo { namespace calibration { namespace Transformation {

// Every standard model: nothing to adjust.
struct ConstantsSettingNoAction {
    void operator()(const ICalibrationConstantsFunctionalPtr& /*functional*/,
                    const ICalibrationConstantsPhysicalPtr& /*physical*/) const {}
};

}}} // namespace mivo::calibration::Transformation
