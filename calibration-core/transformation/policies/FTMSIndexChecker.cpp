// The physical-constants update of the FTMS index checker and the FTMS
// constants-setting policy.
#include "calibration-core/transformation/policies/FTMSIndexChecker.h"

#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsPhysicalFTMS.h"
#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

// Carries newly stored constants over to the index side: the constants-setting policy copies two
// modes from the functional into the physical object, and the checker takes its point count from
// the physical one. The policy runs before the checker's update. A null pointer fails the cast
// here and raises the same error as another family, whereas the policy lets null pass.
void FTMSIndexChecker::UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr& physical) {
    const ICalibrationConstantsPhysicalFTMS* ftms = dynamic_cast<const ICalibrationConstantsPhysicalFTMS*>(physical.get());
    if (!ftms)
        MIVO_THROW(std::logic_error(
            "mivo::calibration::Transformation::FTMSIndexChecker::UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr "
            "physConsts): This function can only be used with ICalibrationConstantsPhysicalFTMSPtr objects."));
    // Set only once the cast has held, so a refused object leaves the old limit. With 1000 points
    // Clamp turns 1000.2 into 999; with 0 points it turns any number into 0.
    size = static_cast<double>(ftms->GetSize());
}

void ConstantsSettingAdjustForFTMS::operator()(const ICalibrationConstantsFunctionalPtr& functional,
                                               const ICalibrationConstantsPhysicalPtr& physical) const {
    if (!functional || !physical)
        return;
    const ICalibrationConstantsFunctionalFTMS* ftmsFunctional =
        dynamic_cast<const ICalibrationConstantsFunctionalFTMS*>(functional.get());
    ICalibrationConstantsPhysicalFTMS* ftmsPhysical = dynamic_cast<ICalibrationConstantsPhysicalFTMS*>(physical.get());
    // Physical constants of another family are refused by the index checker next.
    if (!ftmsPhysical)
        return;
    // Tested before either setter runs, so this throw leaves the physical modes unchanged.
    if (!ftmsFunctional)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::ConstantsSettingAdjustForFTMS: the FTMS models need FTMS functional "
            "constants."));
    ftmsPhysical->SetFtmsRawMode(ftmsFunctional->GetFtmsRawMode());
    ftmsPhysical->SetCalibMode(ftmsFunctional->GetCalibMode());
}

}}} // namespace mivo::calibration::Transformation
