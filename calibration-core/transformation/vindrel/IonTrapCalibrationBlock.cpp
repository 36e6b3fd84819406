// Filling the legacy ion-trap block: every double copied unchanged.
#include "calibration-core/transformation/vindrel/IonTrapCalibrationBlock.h"

#include "calibration-core/constants/vindrel/ICalibrationConstantsFunctionalVindrel.h"
#include "calibration-core/constants/vindrel/ICalibrationConstantsPhysicalVindrel.h"
#include "calibration-core/transformation/LegacyBlockFields.h"

namespace mivo { namespace calibration { namespace Transformation {

// Lays five doubles end to end in the block, three from the functional and two from the physical
// constants. Both constants objects are fetched and checked against their Vindrel interfaces
// before the first write, so a refusal leaves the block as it arrived. The array reference in the
// signature makes the compiler reject a buffer of any size but 40.
void fillIonTrapCalibrationBlock(unsigned char (&block)[40], const ICalibrationTransformator& transformator) {
    const ICalibrationConstantsFunctionalVindrelPtr functional =
        blockbytes::constantsAs<ICalibrationConstantsFunctionalVindrel>(
            transformator.GetFunctionalConstants(),
            "CCOConversionUtil::MapCCO2ZOR: transformer->GetFunctionalConstants() is not an Vindrel transformator");
    const ICalibrationConstantsPhysicalVindrelPtr physical = blockbytes::constantsAs<ICalibrationConstantsPhysicalVindrel>(
        transformator.GetPhysicalConstants(),
        "CCOConversionUtil::MapCCO2ZOR: transformer->GetPhysicalConstants() is not an Vindrel transformator");
    // Offsets step by 8, the size of a double: the fifth value starts at 4 * 8 = 32 and ends at
    // byte 40, so the block is full and has no padding.
    blockbytes::putF64(block + 0, functional->GetC0());
    blockbytes::putF64(block + 8, functional->GetC1());
    // c2 is written for the linear model as well, since the layout is the same for both models.
    blockbytes::putF64(block + 16, functional->GetC2());
    blockbytes::putF64(block + 24, physical->GetBeginRawMass());
    blockbytes::putF64(block + 32, physical->GetMeasurementsPerRawMass());
}

}}} // namespace mivo::calibration::Transformation
