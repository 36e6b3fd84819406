// A test-only calibration model: m/z = offset + slope × fractional index, read from
// calibration blobs of a type id that no real model uses, so that the m/z arrays of
// the C interface can be checked before the real models exist. Its batch conversion
// runs as an OpenMP loop and records the team size it ran with.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/make_shared.hpp>
#include <omp.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace test {

// Maps fractional indices to m/z with one straight line and refuses every operation outside that
// path. A model's two numbers travel as blob bytes: calibrationBytes packs them and fromBlob
// unpacks them behind a 4-byte header. The scalar and batch conversions share the formula in mass,
// and an index range is first written out as indices and then converted in place by the batch
// method. The batch method also leaves its thread count in one counter shared by all instances, so
// a reader of that counter must know which conversion ran last.
class LinearTestTransformator : public calibration::ICalibrationTransformator {
public:
    // Both bytes are 0x7A, so the id reads the same in either byte order.
    static const uint16_t BLOB_TYPE_ID = 0x7A7A;

    LinearTestTransformator(double offset, double slope) : offset_(offset), slope_(slope) {}

    // The calibration bytes of a blob of BLOB_TYPE_ID: offset and slope as two doubles.
    static std::string calibrationBytes(double offset, double slope) {
        // Only the 16 bytes after the header are made here; the caller has to put the 4 header
        // bytes in front to reach the 20 that fromBlob asks for. The doubles are copied in the
        // machine's own byte order.
        std::string bytes(16, '\0');
        std::memcpy(&bytes[0], &offset, 8);
        std::memcpy(&bytes[8], &slope, 8);
        return bytes;
    }

    // The model of a blob of BLOB_TYPE_ID; empty for every other blob.
    static calibration::ICalibrationTransformatorPtr fromBlob(const std::vector<unsigned char>& blob) {
        // The size is tested first, so the two id bytes are never read from a blob too short to
        // have them. Bytes 2 and 3 are not looked at.
        if (blob.size() != 20 || (blob[0] | (blob[1] << 8)) != BLOB_TYPE_ID)
            return calibration::ICalibrationTransformatorPtr();
        double offset = 0, slope = 0;
        // Offset 4 need not be aligned for a double, so the values are copied out rather than read
        // through a cast pointer.
        std::memcpy(&offset, blob.data() + 4, 8);
        std::memcpy(&slope, blob.data() + 12, 8);
        return boost::make_shared<LinearTestTransformator>(offset, slope);
    }

    // With offset 100 and slope 0.5, index 10 gives 100 + 0.5 * 10 = 105.
    double mass(double dindex) const { return offset_ + slope_ * dindex; }

    // The team size of the last batch conversion, of any instance.
    static std::atomic<int>& lastTeamSize() {
        // A static local of an inline function is one object for the whole program and needs no
        // definition in a source file. It is atomic because conversions on several threads may
        // store to it at once; the last store wins.
        static std::atomic<int> size(0);
        return size;
    }

    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<LinearTestTransformator>(*this);
    }
    double DIndexToMass(double dindex) const override { return mass(dindex); }
    // Converts in place. Each iteration touches only its own element, so the threads need no lock.
    // Inside an active parallel region the if clause keeps the loop on the calling thread, and the
    // recorded size is then 1. Chunks hold 1024 values: 2500 values are handed out as 1024, 1024
    // and 452.
    void DIndicesToMasses(std::vector<double>& values) const override {
        const long n = static_cast<long>(values.size());
        double* v = values.data();
#pragma omp parallel for schedule(dynamic, 1024) if (!omp_in_parallel())
        for (long i = 0; i < n; ++i) {
            // Exactly one thread gets index 0, so there is one store per call. The size has to be
            // asked for inside the loop, as outside a parallel region it would be 1. An empty
            // vector runs no iteration and leaves the earlier size in place.
            if (i == 0)
                lastTeamSize() = omp_get_num_threads();
            v[i] = mass(v[i]);
        }
    }
    // Both ends belong to the range: first 3 and last 5 give the indices 3, 4, 5 and so three
    // masses, and equal ends give one. A reversed range throws before the output is touched;
    // otherwise its old content is overwritten.
    void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const override {
        if (last < first)
            throw std::invalid_argument("invalid transformation: range invalid: last < first with last = " +
                                        std::to_string(last) + " and first = " + std::to_string(first));
        masses.resize(static_cast<std::size_t>(last - first) + 1);
        for (std::size_t i = 0; i < masses.size(); ++i)
            masses[i] = static_cast<double>(first + static_cast<int>(i));
        DIndicesToMasses(masses);
    }
    // Answers with an empty pointer instead of throwing, so a caller may ask for the mode and find
    // none.
    calibration::IMeasurementModeInfoPtr GetMeasurementModeInfo() const override {
        return calibration::IMeasurementModeInfoPtr();
    }
    std::string ToString() const override { return "LinearTestTransformator"; }

    // From here on each operation throws std::logic_error, so a test that strays from the
    // supported conversions fails loudly instead of getting made-up numbers.
    int GetCalibrationStrategy() const override { return unused<int>(); }
    double GetIndexOffset() const override { return unused<double>(); }
    calibration::ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        return unused<calibration::ICalibrationConstantsFunctionalPtr>();
    }
    // In the void methods the type argument has no meaning; the call is there for its throw.
    void SetFunctionalConstants(const calibration::ICalibrationConstantsFunctionalPtr&) override { unused<int>(); }
    calibration::ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override {
        return unused<calibration::ICalibrationConstantsPhysicalPtr>();
    }
    void SetPhysicalConstants(const calibration::ICalibrationConstantsPhysicalPtr&) override { unused<int>(); }
    void SetMeasurementModeInfo(const calibration::IMeasurementModeInfoPtr&) override { unused<int>(); }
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
    // Only the in-place overload converts; this one with a separate output throws.
    void DIndicesToMasses(const std::vector<double>&, std::vector<double>&) const override { unused<int>(); }
    void IndicesToMasses(const std::vector<int>&, std::vector<double>&) const override { unused<int>(); }
    // Whole indices are refused too; DIndexToMass takes them as doubles.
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
    // T only lets the call stand in a return statement of that type. No T is ever made, so it need
    // not be default-constructible.
    template <class T>
    static T unused() {
        throw std::logic_error("LinearTestTransformator: operation not used by the m/z arrays");
    }

    // No method writes these after construction, so threads can convert through one instance
    // without a lock.
    double offset_;
    double slope_;
};

}} // namespace mivo::test
