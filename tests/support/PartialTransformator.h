// Base of the test-only calibration models: every operation of the transformator
// interface refuses with a logic error naming the model, so a test model overrides
// only the few operations the code under test calls.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace test {

// Each override hands straight over to the private template at the end of the class, which throws
// a std::logic_error built from the one stored text. Arguments are therefore not read, output
// vectors are not touched and no value comes back. A derived model replaces the operations it
// needs, and a call that strays outside them fails at once instead of going on with a made-up
// number.
class PartialTransformator : public calibration::ICalibrationTransformator {
public:
    // The text becomes the whole what() of each refusal, so it has to name the model by itself;
    // nothing adds the name of the operation called.
    explicit PartialTransformator(std::string refusal) : refusal_(std::move(refusal)) {}

    int GetCalibrationStrategy() const override { return unused<int>(); }
    double GetIndexOffset() const override { return unused<double>(); }
    // Throwing here, rather than returning a null pointer, keeps a caller from taking the refusal
    // for a model that has no constants.
    calibration::ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        return unused<calibration::ICalibrationConstantsFunctionalPtr>();
    }
    // In the void operations the int is only a filler: the template argument cannot be deduced and
    // must be spelled out, and the result is dropped.
    void SetFunctionalConstants(const calibration::ICalibrationConstantsFunctionalPtr&) override { unused<int>(); }
    calibration::ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override {
        return unused<calibration::ICalibrationConstantsPhysicalPtr>();
    }
    void SetPhysicalConstants(const calibration::ICalibrationConstantsPhysicalPtr&) override { unused<int>(); }
    calibration::IMeasurementModeInfoPtr GetMeasurementModeInfo() const override {
        return unused<calibration::IMeasurementModeInfoPtr>();
    }
    void SetMeasurementModeInfo(const calibration::IMeasurementModeInfoPtr&) override { unused<int>(); }
    int GetCalibMode() const override { return unused<int>(); }
    void SetCalibMode(const int&) override { unused<int>(); }
    // Even a comparison of a model with itself refuses, so a test that compares models has to
    // override this.
    bool IsEqual(const calibration::ICalibrationTransformatorConstPtr&) const override { return unused<bool>(); }
    void SetIndexOffset(double) override { unused<int>(); }
    void AssimilateIndexOffset() override { unused<int>(); }
    void SetRawStart(double, double) override { unused<int>(); }
    // Overriding one of the two overloads in a derived class hides the other for calls made on the
    // derived type, though both stay reachable through the interface. A using declaration brings
    // the hidden one back.
    void MassesToRaws(std::vector<double>&) const override { unused<int>(); }
    void MassesToRaws(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    // No form falls back on another: a model that overrides only this single-value conversion
    // still refuses both vector forms.
    double MassToRaw(double) const override { return unused<double>(); }
    void RawsToMasses(std::vector<double>&) const override { unused<int>(); }
    void RawsToMasses(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double RawToMass(double) const override { return unused<double>(); }
    void MassesToIndices(const std::vector<double>&, std::vector<int>&) const override { unused<int>(); }
    int MassToIndex(double) const override { return unused<int>(); }
    void MassesToDIndices(std::vector<double>&) const override { unused<int>(); }
    void MassesToDIndices(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double MassToDIndex(double) const override { return unused<double>(); }
    void DIndicesToMasses(std::vector<double>&) const override { unused<int>(); }
    void DIndicesToMasses(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double DIndexToMass(double) const override { return unused<double>(); }
    void IndexRangeToMasses(int, int, std::vector<double>&) const override { unused<int>(); }
    void IndicesToMasses(const std::vector<int>&, std::vector<double>&) const override { unused<int>(); }
    double IndexToMass(int) const override { return unused<double>(); }
    double DIndexWidthToMassWidth(double, double) const override { return unused<double>(); }
    double MassWidthToDIndexWidth(double, double) const override { return unused<double>(); }
    void IndicesToRaws(const std::vector<int>&, std::vector<double>&) const override { unused<int>(); }
    double IndexToRaw(int) const override { return unused<double>(); }
    void DIndicesToRaws(std::vector<double>&) const override { unused<int>(); }
    void DIndicesToRaws(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double DIndexToRaw(double) const override { return unused<double>(); }
    void RawsToIndices(const std::vector<double>&, std::vector<int>&) const override { unused<int>(); }
    int RawToIndex(double) const override { return unused<int>(); }
    void RawsToDIndices(std::vector<double>&) const override { unused<int>(); }
    void RawsToDIndices(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double RawToDIndex(double) const override { return unused<double>(); }

private:
    // T occurs only in the return type, so each caller names the type it must return. The function
    // is const so that const and non-const operations can both use it.
    template <class T>
    T unused() const {
        // With the throw as the only statement no T is ever constructed, so T needs no default
        // constructor.
        throw std::logic_error(refusal_);
    }

    std::string refusal_;
};

}} // namespace mivo::test
