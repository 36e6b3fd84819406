// Test-only models built on the transformator template: a linear raw-mass
// relation with a switch that makes chosen raw values fail, and a costly
// relation (an iterated inverse) for the batch benchmark. They exercise the
// template exactly as a real model does, without being one.
#pragma once

#include "calibration-core/constants/linear/ICalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/ICalibrationConstantsPhysicalTOF.h"
#include "calibration-core/transformation/Transformator.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace mivo { namespace test {

// raw = c0 + c1 * m; a raw value below failBelow or above failAbove has no mass
// (std::domain_error). When calls is set, each MassToRaw counts there.
struct RMFailingLinear : calibration::Transformation::RMLinear<calibration::Transformation::NoSquareRoot> {
    double failBelow = -INFINITY;
    double failAbove = INFINITY;
    std::int64_t* calls = nullptr;
    double MassToRaw(double mass) const {
        if (calls)
            ++*calls;
        return RMLinear::MassToRaw(mass);
    }
    double RawToMass(double raw) const {
        if (raw < failBelow || raw > failAbove)
            throw std::domain_error("raw value without mass");
        return RMLinear::RawToMass(raw);
    }
};

// raw = c0 + c1 * (m + 1e-6 m^3 / (1 + m^2 * 1e-6)) ; its inverse by 60 Newton steps,
// standing in for the models whose raw-to-mass direction is an iterated solution.
struct RMCostly : calibration::Transformation::RMLinear<calibration::Transformation::NoSquareRoot> {
    static double shape(double m) { return m + 1e-6 * m * m * m / (1 + m * m * 1e-6); }
    double MassToRaw(double mass) const { return c0 + c1 * shape(mass); }
    double RawToMass(double raw) const {
        const double y = (raw - c0) / c1;
        double m = y;
        for (int i = 0; i < 60; ++i) {
            const double h = 1e-6 * m * m;
            const double derivative = 1 + (3e-6 * m * m * (1 + h) - 2e-6 * m * 1e-6 * m * m * m) / ((1 + h) * (1 + h));
            m -= (shape(m) - y) / derivative;
        }
        return m;
    }
};

// Physical constants without the a0/a1 view, which the raw-index policy refuses.
class NonLinearPhysicalConstants : public calibration::ICalibrationConstantsPhysical {
public:
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<NonLinearPhysicalConstants>(*this);
    }
    bool IsEqual(calibration::ICalibrationConstantsPhysicalPtr) const override { return false; }
    void SetRawStart(double, double) override {}
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override { return "NonLinearPhysicalConstants\n"; }
};

// Functional constants without any computation view, which every raw-mass policy refuses.
class ViewlessFunctionalConstants : public calibration::ICalibrationConstantsFunctional {
public:
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<ViewlessFunctionalConstants>(*this);
    }
    int GetCalibMode() const override { return 0; }
    void SetCalibMode(const int&) override {}
    bool IsEqual(calibration::ICalibrationConstantsFunctionalPtr) const override { return false; }
    int GetCalibrationStrategy() const override { return 77; }
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override { return "ViewlessFunctionalConstants\n"; }
};

template <class RM>
class TemplateTestTransformator
    : public calibration::Transformation::Transformator<TemplateTestTransformator<RM>, RM,
                                                        calibration::Transformation::RILinear,
                                                        calibration::Transformation::ConstantsSettingNoAction>,
      public calibration::TransformatorFunctionalDegree {
public:
    typedef calibration::Transformation::Transformator<TemplateTestTransformator<RM>, RM,
                                                       calibration::Transformation::RILinear,
                                                       calibration::Transformation::ConstantsSettingNoAction>
        Base;
    typedef calibration::ICalibrationConstantsFunctionalLinear FunctionalConstantsInterface;
    typedef calibration::ICalibrationConstantsPhysicalTOF PhysicalConstantsInterface;
    static const char* ClassName() { return "TemplateTestTransformator"; }

    TemplateTestTransformator(const calibration::ICalibrationConstantsFunctionalPtr& f,
                              const calibration::ICalibrationConstantsPhysicalPtr& p)
        : Base(f, p), TransformatorFunctionalDegree(1) {}
    TemplateTestTransformator(const TemplateTestTransformator& o)
        : calibration::ICloneable(o), calibration::ICalibrationTransformator(o),
          calibration::ICalibrationSerializationTransformators(o),
          Base(o.GetFunctionalConstants(), o.GetPhysicalConstants(), o.GetIndexOffset(), o.GetMeasurementModeInfo()),
          TransformatorFunctionalDegree(1) {
        this->m_rawMass = o.m_rawMass;  // the test switch is not part of the constants
    }

    unsigned short GetBlobTypeId() const override { return this->GetMeasurementModeInfo() ? 2 : 1; }
    std::string GetSerializationPrefix() const override { return "V1.0CTestCalibrationConstants"; }
    void SerializeToBlob(std::vector<unsigned char>& blob) const override { blob.push_back(0x42); }
    void SerializeToString(std::string& text) const override { text += "test"; }

    RM& rawMassPolicy() { return this->m_rawMass; }
    std::int64_t degree() const { return m_functionalDegree; }
};

typedef TemplateTestTransformator<RMFailingLinear> LinearTestTransformator;
typedef TemplateTestTransformator<RMCostly> CostlyTestTransformator;
// mass = raw * |raw|: an axis on which index windows of equal width differ in m/z.
typedef TemplateTestTransformator<calibration::Transformation::RMLinear<calibration::Transformation::SquareRoot>>
    SquareRootTestTransformator;

}} // namespace mivo::test
