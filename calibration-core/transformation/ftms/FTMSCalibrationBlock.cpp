// Filling the legacy FTMS block.
#include "calibration-core/transformation/ftms/FTMSCalibrationBlock.h"

#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsPhysicalFTMS.h"
#include "calibration-core/transformation/LegacyBlockFields.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// The caller picks View from the calib mode, so the mode and the type of the constants must agree.
// The mode is added to the message: mode 1 with FTMS04 constants is reported as not matching calib
// mode 1.
template <class View>
boost::shared_ptr<View> functionalAs(const ICalibrationTransformatorFTMS& transformator, int calibMode) {
    return blockbytes::constantsAs<View>(transformator.GetFunctionalConstants(),
                                         "CCOConversionUtil::MapCCO2ZOR(FTMSCalibrationBlock& constantsZOR, "
                                         "ICalibrationTransformatorFTMSPtr transformer: functional constants do not "
                                         "match calib mode " +
                                             std::to_string(calibMode));
}

} // namespace

// Fields are placed by byte offset because the layout is packed: the doubles at 4, 12 and 20 are
// not on 8-byte boundaries. The last field starts at 48 and takes 8 bytes, which ends exactly at
// 56.
void fillFTMSCalibrationBlock(unsigned char (&block)[56], const ICalibrationTransformatorFTMS& transformator) {
    const int calibMode = transformator.GetCalibMode();
    blockbytes::putI32(block + 0, calibMode);
    // The physical view is obtained before the switch, so wrong physical constants are reported
    // ahead of an unsuitable calib mode.
    const ICalibrationConstantsPhysicalFTMSPtr physical = blockbytes::constantsAs<ICalibrationConstantsPhysicalFTMS>(
        transformator.GetPhysicalConstants(), "CCOConversionUtil::MapCCO2ZOR(FTMSCalibrationBlock& constantsZOR, "
                                              "ICalibrationTransformatorFTMSPtr transformer: not an FTMS transformator");
    blockbytes::putI32(block + 36, transformator.GetFtmsRawMode());
    switch (calibMode) {
    case 0:
    case 4: {
        const ICalibrationConstantsFunctionalFTMS04Ptr ftms04 =
            functionalAs<ICalibrationConstantsFunctionalFTMS04>(transformator, calibMode);
        // The linear model fills the quadratic layout with a zero c2 and a zero plain-quadratic
        // flag. Beta is stored as the constants hold it, not as the negated c0 the FTMS04 model
        // computes with.
        blockbytes::putF64(block + 4, 0.0);
        blockbytes::putF64(block + 12, ftms04->GetBeta());
        blockbytes::putF64(block + 20, ftms04->GetFreqHigh());
        blockbytes::putI32(block + 28, 0);
        break;
    }
    case 1:
    case 3:
    case 5:
    case 6: {
        const ICalibrationConstantsFunctionalFTMS1356Ptr ftms1356 =
            functionalAs<ICalibrationConstantsFunctionalFTMS1356>(transformator, calibMode);
        // The constant term sits at 12, ahead of the linear one at 20, matching the beta and freq
        // high positions of the modes above.
        blockbytes::putF64(block + 4, ftms1356->GetC2());
        blockbytes::putF64(block + 12, ftms1356->GetC0());
        blockbytes::putF64(block + 20, ftms1356->GetC1());
        blockbytes::putI32(block + 28, ftms1356->IsPlainQuadratic() ? 1 : 0);
        break;
    }
    // Mode 2 has its own case so that it raises a different exception type from a number outside
    // the range.
    case 2:
        MIVO_THROW(std::runtime_error("MapCCO2ZOR: CalibMode 2 not implemented."));
    default:
        MIVO_THROW(std::invalid_argument("MapCCO2ZOR: Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got " +
                                         std::to_string(calibMode)));
    }
    // These fields are written last, so when the switch throws, the size and the band keep the
    // zeros they arrived with, while the calib and raw modes are already in place.
    blockbytes::putI32(block + 32, physical->GetSize());
    blockbytes::putF64(block + 40, physical->GetFreqLow());
    blockbytes::putF64(block + 48, physical->GetFreqWidth());
}

}}} // namespace mivo::calibration::Transformation
