// The two Fourier-transform models: the raw value is a frequency, linear
// (FTMS04) or quadratic (FTMS15) in 1/m; the physical constants place the
// sample indices in the frequency band, index 0 at its top. What both share
// beyond the transformator template (clamped indices, the constants-setting
// policy, blob, raw mode, dump) is FTMSTransformator here.
#pragma once

#include "calibration-core/constants/ftms/ICalibrationConstantsFunctionalFTMS.h"
#include "calibration-core/constants/ftms/ICalibrationConstantsPhysicalFTMS.h"
#include "calibration-core/transformation/Transformator.h"
#include "calibration-core/transformation/ValidatedSetters.h"
#include "calibration-core/transformation/ftms/ICalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/policies/FTMSIndexChecker.h"
#include "calibration-core/transformation/policies/FlippedQuadratic.h"
#include "calibration-core/transformation/policies/RawMassWrappers.h"

namespace mivo { namespace calibration { namespace Transformation {

typedef IndexCheck<RILinear, FTMSIndexChecker> FTMSIndexPolicy;

// Refused constants leave a model unchanged.
template <class Model, class RM, class Face>
class FTMSTransformator
    : public virtual Face,
      public ValidatedSetters<Transformator<Model, RM, FTMSIndexPolicy, ConstantsSettingAdjustForFTMS>> {
public:
    typedef ValidatedSetters<Transformator<Model, RM, FTMSIndexPolicy, ConstantsSettingAdjustForFTMS>> Base;
    typedef ICalibrationConstantsPhysicalFTMS PhysicalConstantsInterface;

    // Of the functional constants; std::logic_error when they are not FTMS ones.
    int GetFtmsRawMode() const override;
    void SetFtmsRawMode(const int& ftmsRawMode) override;

    // 258 when the functional constants' ftms flag is set, else 257.
    unsigned short GetBlobTypeId() const override;
    std::string GetSerializationPrefix() const override { return "V3.0CICRCalibrationConstants"; }
    // The 56-byte FTMS block.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    void SerializeToString(std::string& text) const override;
    // The standard dump closed by a line "] ".
    std::string ToString() const override { return this->dump("\n] \n"); }

protected:
    FTMSTransformator(const ICalibrationConstantsFunctionalPtr& f, const ICalibrationConstantsPhysicalPtr& p)
        : Base(f, p) {}
    FTMSTransformator(const ICalibrationConstantsFunctionalPtr& f, const ICalibrationConstantsPhysicalPtr& p,
                      double indexOffset, const IMeasurementModeInfoPtr& modeInfo)
        : Base(f, p, indexOffset, modeInfo) {}

    const ICalibrationConstantsFunctionalFTMS& ftmsFunctional(const char* operation) const;
};

// Empty constants pass (the template leaves the defaults); constants of another
// family raise std::invalid_argument naming model and the interface expected.
ICalibrationConstantsFunctionalPtr requireFunctionalView(const ICalibrationConstantsFunctionalPtr& functional,
                                                         bool quadratic, const char* model);
ICalibrationConstantsPhysicalPtr requirePhysicalFTMS(const ICalibrationConstantsPhysicalPtr& physical,
                                                     const char* model);

// raw = (1 / m) * c1 + c0 with c0 = minus beta and c1 = freq high of the FTMS04
// constants; m = 1 / ((raw - c0) / c1).
class CalibrationTransformatorFTMS04
    : public FTMSTransformator<CalibrationTransformatorFTMS04, RMReciprocal<RMLinear<NoSquareRoot>>,
                               ICalibrationTransformatorFTMS>,
      public TransformatorFunctionalDegree {
public:
    typedef ICalibrationConstantsFunctionalFTMS04 FunctionalConstantsInterface;
    static const char* ClassName() { return "CalibrationTransformatorFTMS04"; }

    // FTMS04 functional and FTMS physical constants, else std::invalid_argument.
    CalibrationTransformatorFTMS04(const ICalibrationConstantsFunctionalPtr& functional,
                                   const ICalibrationConstantsPhysicalPtr& physical);
    CalibrationTransformatorFTMS04(const CalibrationTransformatorFTMS04& other);

    // Refuses functional constants other than FTMS04 ones with std::runtime_error.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    // The constants' own texts: prefix, functional, physical; twice; a blank.
    void SerializeDataToString(std::string& text) const override;
};

// raw = c2 x^2 + (c1 x + c0) with x = 1/m, c0 beta, c1 freq high, c2 alpha of
// the FTMS1356 constants; m from raw by the flipped, continued solver.
class CalibrationTransformatorFTMS15
    : public FTMSTransformator<CalibrationTransformatorFTMS15, RMReciprocal<RMQuadraticTilt>,
                               ICalibrationTransformatorFTMSQuadratic>,
      public TransformatorFunctionalDegree {
public:
    typedef ICalibrationConstantsFunctionalFTMS1356 FunctionalConstantsInterface;
    static const char* ClassName() { return "CalibrationTransformatorFTMS15"; }

    // FTMS1356 functional and FTMS physical constants, else std::invalid_argument.
    CalibrationTransformatorFTMS15(const ICalibrationConstantsFunctionalPtr& functional,
                                   const ICalibrationConstantsPhysicalPtr& physical);
    // The quadratic flag is not carried over.
    CalibrationTransformatorFTMS15(const CalibrationTransformatorFTMS15& other);

    bool GetQuadraticFlag() const override { return m_quadraticFlag; }
    void SetQuadraticFlag(const bool& quadratic) override { m_quadraticFlag = quadratic; }

    // Its own record: prefix, alpha, beta, freq high, plain-quadratic flag,
    // size, calib mode, raw mode, freq low, freq width; twice; a blank.
    void SerializeDataToString(std::string& text) const override;

private:
    bool m_quadraticFlag = false;
};

extern template class FTMSTransformator<CalibrationTransformatorFTMS04, RMReciprocal<RMLinear<NoSquareRoot>>,
                                        ICalibrationTransformatorFTMS>;
extern template class FTMSTransformator<CalibrationTransformatorFTMS15, RMReciprocal<RMQuadraticTilt>,
                                        ICalibrationTransformatorFTMSQuadratic>;

}}} // namespace mivo::calibration::Transformation
