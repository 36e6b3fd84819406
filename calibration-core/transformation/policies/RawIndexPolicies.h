// The raw-index policy of the standard models: the index axis as a linear map
// of the raw axis (offset a0, step a1 of the physical constants) shifted by the
// transformator's index offset.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/transformation/policies/IndexRounding.h"

namespace mivo { namespace calibration { namespace Transformation {

struct RILinear {
    double rawOffset = 0.0;
    double rawDelta = 1.0;
    double indexOffset = 0.0;

    double RawToDIndex(double raw) const { return (raw - rawOffset) / rawDelta - indexOffset; }
    int RawToIndex(double raw) const { return roundToIndex(RawToDIndex(raw)); }
    double DIndexToRaw(double dindex) const { return (dindex + indexOffset) * rawDelta + rawOffset; }
    double IndexToRaw(int index) const { return DIndexToRaw(static_cast<double>(index)); }

    // Takes a0 and a1 of the ICalibrationConstantsPhysicalLinear view; other
    // (or no) constants raise std::invalid_argument and keep the old values.
    void UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr& physical);
};

}}} // namespace mivo::calibration::Transformation
