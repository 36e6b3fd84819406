// The two calibration models of the Vindrel ion traps: the mass is a linear or
// quadratic polynomial of the instrument's raw-mass scale, which is tied to the
// sample index by the ion-trap physical constants. Both are the transformator
// template with the inverse of the time-of-flight raw-mass policies, without
// the square root; they share their blob, text and dump here.
#pragma once

#include "calibration-core/constants/vindrel/ICalibrationConstantsFunctionalVindrel.h"
#include "calibration-core/constants/vindrel/ICalibrationConstantsPhysicalVindrel.h"
#include "calibration-core/transformation/Transformator.h"
#include "calibration-core/transformation/ValidatedSetters.h"
#include "calibration-core/transformation/policies/QuadraticNoRootPolicy.h"
#include "calibration-core/transformation/policies/RawMassWrappers.h"

namespace mivo { namespace calibration { namespace Transformation {

// What the two ion-trap models share beyond the template; refused constants
// leave a model unchanged.
template <class Model, class RM>
class VindrelTransformator : public ValidatedSetters<Transformator<Model, RM, RILinear, ConstantsSettingNoAction>> {
public:
    typedef ValidatedSetters<Transformator<Model, RM, RILinear, ConstantsSettingNoAction>> Base;
    typedef ICalibrationConstantsFunctionalVindrel FunctionalConstantsInterface;
    typedef ICalibrationConstantsPhysicalVindrel PhysicalConstantsInterface;

    // 4097 whatever the constants or the measurement mode info.
    unsigned short GetBlobTypeId() const override;
    std::string GetSerializationPrefix() const override { return "V3.0CVindrelCalibrationConstants"; }
    // The 40-byte ion-trap block; constants of another family raise std::invalid_argument.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    void SerializeToString(std::string& text) const override;
    // Prefix, functional and physical texts, calib mode; twice; two blanks.
    void SerializeDataToString(std::string& text) const override;
    // The standard dump closed by "] " on the index-offset line.
    std::string ToString() const override { return this->dump("] \n"); }

protected:
    VindrelTransformator(const ICalibrationConstantsFunctionalPtr& f, const ICalibrationConstantsPhysicalPtr& p)
        : Base(f, p) {}
    VindrelTransformator(const ICalibrationConstantsFunctionalPtr& f, const ICalibrationConstantsPhysicalPtr& p,
                         double indexOffset, const IMeasurementModeInfoPtr& modeInfo)
        : Base(f, p, indexOffset, modeInfo) {}
};

// mass = raw * c1 + c0.
class CalibrationTransformatorVindrelLinear
    : public VindrelTransformator<CalibrationTransformatorVindrelLinear, RMInverse<RMLinear<NoSquareRoot>>>,
      public TransformatorFunctionalDegree {
public:
    static const char* ClassName() { return "CalibrationTransformatorVindrelLinear"; }

    CalibrationTransformatorVindrelLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                          const ICalibrationConstantsPhysicalPtr& physical);
    CalibrationTransformatorVindrelLinear(const CalibrationTransformatorVindrelLinear& other);
};

// mass = (raw * raw) * c2 + raw * c1 + c0; the raw value of a mass is the
// stable root, std::logic_error where it is complex.
class CalibrationTransformatorVindrelQuadratic
    : public VindrelTransformator<CalibrationTransformatorVindrelQuadratic, RMInverse<RMQuadratic<NoSquareRoot>>>,
      public TransformatorFunctionalDegree {
public:
    static const char* ClassName() { return "CalibrationTransformatorVindrelQuadratic"; }

    CalibrationTransformatorVindrelQuadratic(const ICalibrationConstantsFunctionalPtr& functional,
                                             const ICalibrationConstantsPhysicalPtr& physical);
    CalibrationTransformatorVindrelQuadratic(const CalibrationTransformatorVindrelQuadratic& other);
};

extern template class VindrelTransformator<CalibrationTransformatorVindrelLinear, RMInverse<RMLinear<NoSquareRoot>>>;
extern template class VindrelTransformator<CalibrationTransformatorVindrelQuadratic,
                                           RMInverse<RMQuadratic<NoSquareRoot>>>;

}}} // namespace mivo::calibration::Transformation
