// Reading of the FTMS data section as far as the functional constants need it.
#include "calibration-core/constants/ftms/FTMSFunctionalText.h"

#include "calibration-core/constants/ConstantsText.h"

namespace mivo { namespace calibration { namespace Constants {

// Reads the four functional values, then opens a second reader on the remaining text to look ahead
// at size, calib mode and raw mode. The look-ahead does not shorten rest, so a caller can still
// hand it to the physical constants, which read those three values again.
FTMSFunctionalText readFTMSFunctionalText(const std::string& text, const char* owner) {
    FTMSFunctionalText result;
    ConstantsTextReader reader(text, owner);
    result.alpha = reader.readDouble("alpha");
    result.beta = reader.readDouble("beta");
    result.freqHigh = reader.readDouble("freq high");
    result.quadraticFlag = reader.readInt("quadratic flag");
    result.rest = reader.restOfLine();
    ConstantsTextReader physical(result.rest, owner);
    result.size = physical.readInt("size");
    result.calibMode = physical.readInt("calib mode");
    result.ftmsRawMode = physical.readInt("ftms raw mode");
    return result;
}

}}} // namespace mivo::calibration::Constants
