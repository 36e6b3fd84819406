// The index side of the FTMS models: the raw-index policy wrapped in a checker
// that keeps fractional indices inside the spectrum's points, and the
// constants-setting policy that keeps the physical constants' calib and raw
// modes (which place the samples in the frequency band) in step with the
// functional ones.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/transformation/policies/IndexRounding.h"

namespace mivo { namespace calibration { namespace Transformation {

// Clamps a fractional index into [0, N - 1] for dindices at or above N: one
// strictly between N - 1 and N passes unchanged. NaN passes as well and
// becomes the saturated index of the rounding.
struct FTMSIndexChecker {
    double size = 0.0;

    double Clamp(double dindex) const {
        if (dindex >= size)
            dindex = size - 1;
        if (dindex < 0)
            dindex = 0;
        return dindex;
    }
    // N := GetSize of the FTMS physical view; other constants raise std::logic_error.
    void UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr& physical);
};

// RI with every computed and every incoming dindex clamped by Checker.
template <class RI, class Checker>
struct IndexCheck : RI {
    Checker checker;

    double RawToDIndex(double raw) const { return checker.Clamp(RI::RawToDIndex(raw)); }
    int RawToIndex(double raw) const { return roundToIndex(RawToDIndex(raw)); }
    double DIndexToRaw(double dindex) const { return RI::DIndexToRaw(checker.Clamp(dindex)); }
    double IndexToRaw(int index) const { return DIndexToRaw(static_cast<double>(index)); }

    // The RI part first; the checker's failure leaves the RI values taken.
    void UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr& physical) {
        RI::UpdatePhysicalConstants(physical);
        checker.UpdatePhysicalConstants(physical);
    }
};

// Copies the functional constants' ftms raw mode and calib mode into the
// transformator's own physical constants (the template hands it the stored
// objects). Nothing happens while either is missing or when the physical
// constants are of another family; functional constants of another family
// raise std::invalid_argument.
struct ConstantsSettingAdjustForFTMS {
    void operator()(const ICalibrationConstantsFunctionalPtr& functional,
                    const ICalibrationConstantsPhysicalPtr& physical) const;
};

}}} // namespace mivo::calibration::Transformation
