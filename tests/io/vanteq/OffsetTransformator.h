// A test-only calibration model: m/z = fractional index + a fixed offset, with
// an optional measurement mode, so that tests see which calibration the cache
// generator chose for a spectrum. Only the operations the generator calls work.
#pragma once

#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "tests/support/PartialTransformator.h"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace io { namespace vanteq {

class OffsetTransformator : public test::PartialTransformator {
public:
    explicit OffsetTransformator(double offset)
        : PartialTransformator("OffsetTransformator: operation not used by the cache generator"), offset_(offset) {}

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

    std::string ToString() const override { return "OffsetTransformator"; }

private:
    double offset_;
    calibration::IMeasurementModeInfoPtr mode_;
};

}}} // namespace mivo::io::vanteq
