// A test-only calibration model: m/z = offset + slope × fractional index, read from
// calibration blobs of a type id that no real model uses, so that the m/z arrays of
// the C interface can be checked before the real models exist. Its batch conversion
// runs as an OpenMP loop and records the team size it ran with.
#pragma once

#include "tests/support/PartialTransformator.h"

#include <boost/make_shared.hpp>
#include <omp.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace test {

class LinearTestTransformator : public PartialTransformator {
public:
    static const uint16_t BLOB_TYPE_ID = 0x7A7A;

    LinearTestTransformator(double offset, double slope)
        : PartialTransformator("LinearTestTransformator: operation not used by the m/z arrays"), offset_(offset),
          slope_(slope) {}

    // The calibration bytes of a blob of BLOB_TYPE_ID: offset and slope as two doubles.
    static std::string calibrationBytes(double offset, double slope) {
        std::string bytes(16, '\0');
        std::memcpy(&bytes[0], &offset, 8);
        std::memcpy(&bytes[8], &slope, 8);
        return bytes;
    }

    // The model of a blob of BLOB_TYPE_ID; empty for every other blob.
    static calibration::ICalibrationTransformatorPtr fromBlob(const std::vector<unsigned char>& blob) {
        if (blob.size() != 20 || (blob[0] | (blob[1] << 8)) != BLOB_TYPE_ID)
            return calibration::ICalibrationTransformatorPtr();
        double offset = 0, slope = 0;
        std::memcpy(&offset, blob.data() + 4, 8);
        std::memcpy(&slope, blob.data() + 12, 8);
        return boost::make_shared<LinearTestTransformator>(offset, slope);
    }

    double mass(double dindex) const { return offset_ + slope_ * dindex; }

    // The team size of the last batch conversion, of any instance.
    static std::atomic<int>& lastTeamSize() {
        static std::atomic<int> size(0);
        return size;
    }

    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<LinearTestTransformator>(*this);
    }
    double DIndexToMass(double dindex) const override { return mass(dindex); }
    void DIndicesToMasses(std::vector<double>& values) const override {
        const long n = static_cast<long>(values.size());
        double* v = values.data();
#pragma omp parallel for schedule(dynamic, 1024) if (!omp_in_parallel())
        for (long i = 0; i < n; ++i) {
            if (i == 0)
                lastTeamSize() = omp_get_num_threads();
            v[i] = mass(v[i]);
        }
    }
    void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const override {
        if (last < first)
            throw std::invalid_argument("invalid transformation: range invalid: last < first with last = " +
                                        std::to_string(last) + " and first = " + std::to_string(first));
        masses.resize(static_cast<std::size_t>(last - first) + 1);
        for (std::size_t i = 0; i < masses.size(); ++i)
            masses[i] = static_cast<double>(first + static_cast<int>(i));
        DIndicesToMasses(masses);
    }
    calibration::IMeasurementModeInfoPtr GetMeasurementModeInfo() const override {
        return calibration::IMeasurementModeInfoPtr();
    }
    std::string ToString() const override { return "LinearTestTransformator"; }

private:
    double offset_;
    double slope_;
};

}} // namespace mivo::test
