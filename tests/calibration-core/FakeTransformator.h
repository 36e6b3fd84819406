// A transformator that converts nothing, for the tests of the interface's own
// operations, of cloning and of the utilities that only reach its constants.
#pragma once

#include "calibration-core/Clone.h"
#include "calibration-core/legacycalibration/ICalibSerialization.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/TransformatorFunctionalDegree.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace test {

// Like every model it offers both serialization faces, each operation with one
// overrider for both.
class FakeTransformator : public calibration::ICalibrationTransformator,
                          public virtual calibration::ICalibrationSerializationTransformators,
                          public virtual wyrlegacy::ICalibSerialization,
                          public calibration::TransformatorFunctionalDegree {
public:
    using FunctionalPtr = calibration::ICalibrationConstantsFunctionalPtr;
    using PhysicalPtr = calibration::ICalibrationConstantsPhysicalPtr;
    using ModeInfoPtr = calibration::IMeasurementModeInfoPtr;

    // Both sets of constants go through calibration::Clone instead of being stored as given, as in
    // the setters and getters below. The default arguments hand null pointers to that call. The
    // mode info starts out null, since no parameter supplies it.
    explicit FakeTransformator(const FunctionalPtr& functional = FunctionalPtr(),
                               const PhysicalPtr& physical = PhysicalPtr())
        : TransformatorFunctionalDegree(1), m_functional(calibration::Clone(functional)),
          m_physical(calibration::Clone(physical)) {}
    // ICloneable is a virtual base, so this most derived class has to initialise it here; the
    // initialiser inside ICalibrationTransformator is skipped. Each member is listed by hand, so a
    // new member must be added as well, or clones will silently carry its default. Without the
    // last entry, for example, a copy of a fake with offset 3.5 would report 0.0.
    FakeTransformator(const FakeTransformator& other)
        : ICloneable(other), ICalibrationTransformator(other), TransformatorFunctionalDegree(other),
          m_functional(calibration::Clone(other.m_functional)), m_physical(calibration::Clone(other.m_physical)),
          m_modeInfo(calibration::Clone(other.m_modeInfo)), m_indexOffset(other.m_indexOffset) {}

    // Goes through the copy constructor above, so what that constructor leaves out is lost in a
    // clone too.
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<FakeTransformator>(*this);
    }

    // Tests the pointer first and answers 0 when there are no functional constants, so this query
    // needs no setup.
    int GetCalibrationStrategy() const override { return m_functional ? m_functional->GetCalibrationStrategy() : 0; }
    double GetIndexOffset() const override { return m_indexOffset; }
    // The caller gets the result of Clone, not the held pointer; a changed set of constants is
    // meant to come back through the setter.
    FunctionalPtr GetFunctionalConstants() const override { return calibration::Clone(m_functional); }
    // A null argument is ignored and the earlier constants stay, so this setter cannot be used to
    // remove them.
    void SetFunctionalConstants(const FunctionalPtr& c) override {
        if (c)
            m_functional = calibration::Clone(c);
    }
    PhysicalPtr GetPhysicalConstants() const override { return calibration::Clone(m_physical); }
    void SetPhysicalConstants(const PhysicalPtr& c) override {
        if (c)
            m_physical = calibration::Clone(c);
    }
    ModeInfoPtr GetMeasurementModeInfo() const override { return calibration::Clone(m_modeInfo); }
    // Has no null test, unlike the two setters for constants: a null argument goes to Clone and
    // its result replaces the held mode info.
    void SetMeasurementModeInfo(const ModeInfoPtr& m) override { m_modeInfo = calibration::Clone(m); }
    // The mode is kept in the functional constants and not in this class, so both mode methods
    // require those constants to have been set.
    int GetCalibMode() const override { return m_functional->GetCalibMode(); }
    void SetCalibMode(const int& mode) override { m_functional->SetCalibMode(mode); }
    // False even for the object itself or its clone, so tests have to compare copies through their
    // getters.
    bool IsEqual(const calibration::ICalibrationTransformatorConstPtr&) const override { return false; }
    void SetIndexOffset(double offset) override { m_indexOffset = offset; }
    // Leaves the offset as it is: after SetIndexOffset(3.5) and this call, GetIndexOffset still
    // returns 3.5.
    void AssimilateIndexOffset() override {}
    void SetRawStart(double, double) override {}

    // The in-place batch forms leave the values alone, which agrees with the scalar forms
    // returning their argument. The forms with a separate output do not touch that output, not
    // even its size: an empty vector stays empty whatever the input holds.
    void MassesToRaws(std::vector<double>&) const override {}
    void MassesToRaws(const std::vector<double>&, std::vector<double>&) const override {}
    double MassToRaw(double v) const override { return v; }
    void RawsToMasses(std::vector<double>&) const override {}
    void RawsToMasses(const std::vector<double>&, std::vector<double>&) const override {}
    double RawToMass(double v) const override { return v; }
    void MassesToIndices(const std::vector<double>&, std::vector<int>&) const override {}
    // Conversions from a double to an integer index give 0, while those from an index return its
    // value. A round trip through an index is therefore lost: IndexToMass(5) is 5.0, and
    // MassToIndex(5.0) is 0.
    int MassToIndex(double) const override { return 0; }
    void MassesToDIndices(std::vector<double>&) const override {}
    void MassesToDIndices(const std::vector<double>&, std::vector<double>&) const override {}
    double MassToDIndex(double v) const override { return v; }
    void DIndicesToMasses(std::vector<double>&) const override {}
    void DIndicesToMasses(const std::vector<double>&, std::vector<double>&) const override {}
    double DIndexToMass(double v) const override { return v; }
    void IndexRangeToMasses(int, int, std::vector<double>&) const override {}
    void IndicesToMasses(const std::vector<int>&, std::vector<double>&) const override {}
    double IndexToMass(int i) const override { return i; }
    double DIndexWidthToMassWidth(double, double w) const override { return w; }
    double MassWidthToDIndexWidth(double, double w) const override { return w; }
    void IndicesToRaws(const std::vector<int>&, std::vector<double>&) const override {}
    double IndexToRaw(int i) const override { return i; }
    void DIndicesToRaws(std::vector<double>&) const override {}
    void DIndicesToRaws(const std::vector<double>&, std::vector<double>&) const override {}
    double DIndexToRaw(double v) const override { return v; }
    void RawsToIndices(const std::vector<double>&, std::vector<int>&) const override {}
    int RawToIndex(double) const override { return 0; }
    void RawsToDIndices(std::vector<double>&) const override {}
    void RawsToDIndices(const std::vector<double>&, std::vector<double>&) const override {}
    double RawToDIndex(double v) const override { return v; }

    std::string ToString() const override { return "FakeTransformator\n"; }

    // Appends one byte and keeps what the blob already holds, so a caller can place this record
    // after others.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override { blob.push_back(0x42); }
    unsigned short GetBlobTypeId() const override { return 4098; }
    // The prefix is assigned and replaces old text, then the data is appended, so the order
    // matters. The result is "V3.0CFakeCalibrationConstants data ", with the trailing blank.
    void SerializeToString(std::string& text) const override {
        text = GetSerializationPrefix() + " ";
        SerializeDataToString(text);
    }
    std::string GetSerializationPrefix() const override { return "V3.0CFakeCalibrationConstants"; }
    void SerializeDataToString(std::string& text) const override { text += "data "; }

private:
    FunctionalPtr m_functional;
    PhysicalPtr m_physical;
    ModeInfoPtr m_modeInfo;
    double m_indexOffset = 0.0;
};

}} // namespace mivo::test
