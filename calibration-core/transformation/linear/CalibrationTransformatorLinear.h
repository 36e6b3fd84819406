// The plain linear calibration model: m/z linear in the raw value, the raw
// value linear in the fractional index. Its default instance (raw = index,
// m/z = raw) is the placeholder inside a default high-precision decorator.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/linear/ICalibrationConstantsFunctionalLinear.h"
#include "calibration-core/transformation/Transformator.h"
#include "calibration-core/transformation/ValidatedSetters.h"
#include "calibration-core/transformation/policies/RawMassWrappers.h"

namespace mivo { namespace calibration { namespace Transformation {

// m = c0 + c1 * raw; raw = (m - c0) / c1 without a test of c1. Refused
// constants leave the model unchanged.
class CalibrationTransformatorLinear
    : public ValidatedSetters<Transformator<CalibrationTransformatorLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear,
                                           ConstantsSettingNoAction>>,
      public TransformatorFunctionalDegree {
public:
    typedef ValidatedSetters<Transformator<CalibrationTransformatorLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear,
                                           ConstantsSettingNoAction>>
        Base;
    typedef ICalibrationConstantsFunctionalLinear FunctionalConstantsInterface;
    typedef ICalibrationConstantsPhysicalLinear PhysicalConstantsInterface;
    static const char* ClassName() { return "CalibrationTransformatorLinear"; }

    // Default linear constants: c0 = 0, c1 = 1, a0 = 0, a1 = 1.
    CalibrationTransformatorLinear();
    CalibrationTransformatorLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                   const ICalibrationConstantsPhysicalPtr& physical);
    CalibrationTransformatorLinear(const CalibrationTransformatorLinear& other);

    unsigned short GetBlobTypeId() const override;
    std::string GetSerializationPrefix() const override { return "V3.0CLinearCalibrationConstants"; }
    // The 16-byte linear block (c0, c1 only).
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    void SerializeToString(std::string& text) const override;
    // Prefix, functional text, "-1"; twice; two blanks. a0 and a1 are not written.
    void SerializeDataToString(std::string& text) const override;
};

}}} // namespace mivo::calibration::Transformation

namespace mivo { namespace calibration {

// A new default linear model, the inner transformator of a high-precision
// decorator built from its polynomial alone.
ICalibrationTransformatorPtr createDefaultTransformatorLinear();

// A linear model over the given constants (the linear block and text readers).
ICalibrationTransformatorPtr createTransformatorLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                                       const ICalibrationConstantsPhysicalPtr& physical);

}} // namespace mivo::calibration
