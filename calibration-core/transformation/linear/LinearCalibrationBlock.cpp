// Filling the legacy linear block.
#include "calibration-core/transformation/linear/LinearCalibrationBlock.h"

#include "calibration-core/constants/linear/ICalibrationConstantsFunctionalLinear.h"
#include "calibration-core/transformation/LegacyBlockFields.h"

namespace mivo { namespace calibration { namespace Transformation {

// Writes the two linear functional constants of a transformator into a fixed 16-byte block, after
// a checked conversion of the constants to the linear interface. The check comes before the first
// write, so a refused transformator leaves the block as it arrived.
void fillLinearCalibrationBlock(unsigned char (&block)[16], const ICalibrationTransformator& transformator) {
    const ICalibrationConstantsFunctionalLinearPtr functional = blockbytes::constantsAs<ICalibrationConstantsFunctionalLinear>(
        transformator.GetFunctionalConstants(),
        "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(LINEARCalibrationBlock& constantsZOR, "
        "ICalibrationTransformatorConstPtr transformer): transformer->GetFunctionalConstants() is not a linear "
        "transformator");
    // Two 8-byte doubles, c0 at offset 0 and c1 at offset 8, fill the block completely.
    blockbytes::putF64(block + 0, functional->GetC0());
    blockbytes::putF64(block + 8, functional->GetC1());
}

}}} // namespace mivo::calibration::Transformation
