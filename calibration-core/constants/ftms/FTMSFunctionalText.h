// The reader both FTMS functional classes share: their own four values, then
// the calib and raw modes from the physical text that follows them.
#pragma once

#include <string>

namespace mivo { namespace calibration { namespace Constants {

struct FTMSFunctionalText {
    double alpha;
    double beta;
    double freqHigh;
    int quadraticFlag;
    int size;
    int calibMode;
    int ftmsRawMode;
    // The rest of the line after the four functional values; it still begins
    // with the physical text.
    std::string rest;
};

// Raises std::runtime_error naming owner when a value is missing or malformed.
FTMSFunctionalText readFTMSFunctionalText(const std::string& text, const char* owner);

}}} // namespace mivo::calibration::Constants
