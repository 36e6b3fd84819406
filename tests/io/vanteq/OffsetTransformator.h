// A test-only calibration model: m/z = fractional index + a fixed offset, with
// an optional measurement mode, so that tests see which calibration the cache
// generator chose for a spectrum. Only the operations the generator calls work.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace io { namespace vanteq {

class OffsetTransformator : public calibration::ICalibrationTransformator {
public:
    explicit OffsetTransformator(double offset) : offset_(offset) {}

    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<OffsetTransformator>(*this);
    }
    calibration::IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return mode_; }
    void SetMeasurementModeInfo(const calibration::IMeasurementModeInfoPtr& mode) override { mode_ = mode; }
    double DIndexToMass(double dindex) const override { return dindex + offset_; }
    void DIndicesToMasses(std::vector<double>& values) const override {
        for (double& v : values)
            v += offset_;
    }

    int GetCalibrationStrategy() const override { return unused<int>(); }
    double GetIndexOffset() const override { return unused<double>(); }
    calibration::ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        return unused<calibration::ICalibrationConstantsFunctionalPtr>();
    }
    void SetFunctionalConstants(const calibration::ICalibrationConstantsFunctionalPtr&) override { unused<int>(); }
    calibration::ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override {
        return unused<calibration::ICalibrationConstantsPhysicalPtr>();
    }
    void SetPhysicalConstants(const calibration::ICalibrationConstantsPhysicalPtr&) override { unused<int>(); }
    int GetCalibMode() const override { return unused<int>(); }
    void SetCalibMode(const int&) override { unused<int>(); }
    bool IsEqual(const calibration::ICalibrationTransformatorConstPtr&) const override { return unused<bool>(); }
    void SetIndexOffset(double) override { unused<int>(); }
    void AssimilateIndexOffset() override { unused<int>(); }
    void SetRawStart(double, double) override { unused<int>(); }
    void MassesToRaws(std::vector<double>&) const override { unused<int>(); }
    void MassesToRaws(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double MassToRaw(double) const override { return unused<double>(); }
    void RawsToMasses(std::vector<double>&) const override { unused<int>(); }
    void RawsToMasses(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double RawToMass(double) const override { return unused<double>(); }
    void MassesToIndices(const std::vector<double>&, std::vector<int>&) const override { unused<int>(); }
    int MassToIndex(double) const override { return unused<int>(); }
    void MassesToDIndices(std::vector<double>&) const override { unused<int>(); }
    void MassesToDIndices(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    double MassToDIndex(double) const override { return unused<double>(); }
    void DIndicesToMasses(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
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
    std::string ToString() const override { return "OffsetTransformator"; }

private:
    template <class T>
    static T unused() {
        throw std::logic_error("OffsetTransformator: operation not used by the cache generator");
    }

    double offset_;
    calibration::IMeasurementModeInfoPtr mode_;
};

}}} // namespace mivo::io::vanteq
