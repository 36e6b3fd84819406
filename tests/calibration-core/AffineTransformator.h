// A test model with straight axes: raw = rawOffset + rawDelta * fractional index
// and m/z = massOffset + massScale * raw, every batch a plain loop. Decorators
// are tested over it; its constants (linear by default, any family on request)
// only feed the constants accessors and the text and blob writers.
#pragma once

#include "FakeTransformator.h"

#include "calibration-core/Clone.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/legacycalibration/ICalibSerialization.h"
#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace test {

// Index to raw, raw to m/z and their inverses are written out; the other point conversions chain
// these through raw, and the batches apply the point methods to each element. The two width
// methods repeat the scales on their own, so a change to the formulas has to be made there too.
class AffineTransformator : public FakeTransformator {
public:
    // The defaults make every axis the identity. With 100, 2, 10 and 0.5, index 4 gives raw 12 and
    // m/z 124, and back again. Neither massScale nor rawDelta may be zero, because the inverse
    // conversions divide by them.
    explicit AffineTransformator(double massOffset = 0.0, double massScale = 1.0, double rawOffset = 0.0,
                                 double rawDelta = 1.0)
        : FakeTransformator(calibration::createConstantsFunctionalLinear(), calibration::createConstantsPhysicalLinear()),
          m_massOffset(massOffset), m_massScale(massScale), m_rawOffset(rawOffset), m_rawDelta(rawDelta) {}
    // Clone relies on this copy, which carries the prefix and blob type along with the four
    // numbers.
    AffineTransformator(const AffineTransformator& other) = default;

    // Creates the model under a shared pointer, which the text writers need because they call
    // shared_from_this().
    static boost::shared_ptr<AffineTransformator> make(double massOffset = 0.0, double massScale = 1.0,
                                                       double rawOffset = 0.0, double rawDelta = 1.0) {
        return boost::make_shared<AffineTransformator>(massOffset, massScale, rawOffset, rawDelta);
    }

    // Reports other constants (for example TOF ones) under another prefix and blob type.
    void useConstants(const FunctionalPtr& functional, const PhysicalPtr& physical, std::string prefix,
                      unsigned short blobTypeId) {
        // Only what the model reports changes here. The conversions use the four numbers given at
        // construction and ignore the constants.
        SetFunctionalConstants(functional);
        SetPhysicalConstants(physical);
        m_prefix = std::move(prefix);
        m_blobTypeId = blobTypeId;
    }

    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<AffineTransformator>(*this);
    }

    bool IsEqual(const calibration::ICalibrationTransformatorConstPtr& other) const override {
        // The cast yields null for a null pointer as well as for another model type, and both
        // compare unequal.
        const auto affine = boost::dynamic_pointer_cast<const AffineTransformator>(other);
        // The numbers are compared exactly, without a tolerance. Constants, prefix, blob type and
        // index offset are left out, so two models stay equal after useConstants on one of them.
        return affine && affine->m_massOffset == m_massOffset && affine->m_massScale == m_massScale &&
               affine->m_rawOffset == m_rawOffset && affine->m_rawDelta == m_rawDelta;
    }
    // Clears the stored offset without moving rawOffset; the conversions in this class do not read
    // it, so their results stay the same.
    void AssimilateIndexOffset() override { SetIndexOffset(0.0); }
    // Moves the raw value that belongs to index 0; the second argument is ignored.
    void SetRawStart(double raw, double) override { m_rawOffset = raw; }

    double MassToRaw(double mass) const override { return (mass - m_massOffset) / m_massScale; }
    double RawToMass(double raw) const override { return m_massOffset + m_massScale * raw; }
    double RawToDIndex(double raw) const override { return (raw - m_rawOffset) / m_rawDelta; }
    double DIndexToRaw(double dindex) const override { return m_rawOffset + m_rawDelta * dindex; }
    // Adding 0.5 before the cast rounds a non-negative index to the nearest whole one, halves
    // upwards: 2.4 gives 2 and 2.5 gives 3.
    int RawToIndex(double raw) const override { return static_cast<int>(RawToDIndex(raw) + 0.5); }
    double IndexToRaw(int index) const override { return DIndexToRaw(index); }
    double MassToDIndex(double mass) const override { return RawToDIndex(MassToRaw(mass)); }
    int MassToIndex(double mass) const override { return static_cast<int>(MassToDIndex(mass) + 0.5); }
    double DIndexToMass(double dindex) const override { return RawToMass(DIndexToRaw(dindex)); }
    double IndexToMass(int index) const override { return DIndexToMass(index); }

    void MassesToRaws(std::vector<double>& v) const override { each(v, &AffineTransformator::MassToRaw); }
    void MassesToRaws(const std::vector<double>& in, std::vector<double>& out) const override {
        copyEach(in, out, &AffineTransformator::MassToRaw);
    }
    void RawsToMasses(std::vector<double>& v) const override { each(v, &AffineTransformator::RawToMass); }
    void RawsToMasses(const std::vector<double>& in, std::vector<double>& out) const override {
        copyEach(in, out, &AffineTransformator::RawToMass);
    }
    void MassesToIndices(const std::vector<double>& in, std::vector<int>& out) const override {
        // Written out because copyEach handles only methods that return double; like it, this
        // replaces the old content of the output.
        out.clear();
        for (const double m : in)
            out.push_back(MassToIndex(m));
    }
    void MassesToDIndices(std::vector<double>& v) const override { each(v, &AffineTransformator::MassToDIndex); }
    void MassesToDIndices(const std::vector<double>& in, std::vector<double>& out) const override {
        copyEach(in, out, &AffineTransformator::MassToDIndex);
    }
    void DIndicesToMasses(std::vector<double>& v) const override { each(v, &AffineTransformator::DIndexToMass); }
    void DIndicesToMasses(const std::vector<double>& in, std::vector<double>& out) const override {
        copyEach(in, out, &AffineTransformator::DIndexToMass);
    }
    // Both ends are included: 2 to 4 gives three masses. A first index above the last gives an
    // empty result.
    void IndexRangeToMasses(int first, int last, std::vector<double>& out) const override {
        out.clear();
        for (int i = first; i <= last; ++i)
            out.push_back(IndexToMass(i));
    }
    void IndicesToMasses(const std::vector<int>& in, std::vector<double>& out) const override {
        out.clear();
        for (const int i : in)
            out.push_back(IndexToMass(i));
    }
    // On straight axes a width is the same everywhere, so the position argument is unused and the
    // offsets drop out. With massScale 2 and rawDelta 0.25, a width of 4 indices is 2 in m/z.
    double DIndexWidthToMassWidth(double, double w) const override { return w * m_massScale * m_rawDelta; }
    double MassWidthToDIndexWidth(double, double w) const override { return w / (m_massScale * m_rawDelta); }
    void IndicesToRaws(const std::vector<int>& in, std::vector<double>& out) const override {
        out.clear();
        for (const int i : in)
            out.push_back(IndexToRaw(i));
    }
    void DIndicesToRaws(std::vector<double>& v) const override { each(v, &AffineTransformator::DIndexToRaw); }
    void DIndicesToRaws(const std::vector<double>& in, std::vector<double>& out) const override {
        copyEach(in, out, &AffineTransformator::DIndexToRaw);
    }
    void RawsToIndices(const std::vector<double>& in, std::vector<int>& out) const override {
        out.clear();
        for (const double r : in)
            out.push_back(RawToIndex(r));
    }
    void RawsToDIndices(std::vector<double>& v) const override { each(v, &AffineTransformator::RawToDIndex); }
    void RawsToDIndices(const std::vector<double>& in, std::vector<double>& out) const override {
        copyEach(in, out, &AffineTransformator::RawToDIndex);
    }

    // A fixed window of one unit on either side, whatever the model's numbers: 500 gives 499 to
    // 501.
    std::pair<double, double> monotonicMassRange(double mass) const override { return {mass - 1, mass + 1}; }
    // Both arguments are taken as raw values and converted, not as masses.
    std::pair<double, double> usableMassRange(double first, double last) const override {
        return {RawToMass(first), RawToMass(last)};
    }

    std::string ToString() const override {
        std::ostringstream os;
        // Only the two mass numbers appear, not the raw ones. The leading tab, the blank before
        // the line end and the newline belong to the text, so exact comparisons must include them.
        os << "\tAffineTransformator[ massOffset = " << m_massOffset << ", massScale = " << m_massScale << "] "
           << std::endl;
        return os.str();
    }

    // Four marker bytes stand for the model's block.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override {
        // Appends, so bytes that the caller has already written stay in front.
        blob.insert(blob.end(), {0xA1, 0xA2, 0xA3, 0xA4});
    }
    unsigned short GetBlobTypeId() const override { return m_blobTypeId; }
    void SerializeToString(std::string& text) const override {
        calibration::Transformation::SerializeTransformatorTemplate(shared_from_this(), text);
    }
    std::string GetSerializationPrefix() const override { return m_prefix; }
    void SerializeDataToString(std::string& text) const override {
        std::ostringstream os;
        // In a const method shared_from_this() points to a const object, and the cast removes that
        // const for the call.
        calibration::Transformation::SerializePraefixAndConstants(
            boost::const_pointer_cast<ICalibrationTransformator>(shared_from_this()), os);
        // The text is built in a stream of its own and then appended, so the caller's earlier text
        // is kept.
        text += os.str();
    }

private:
    // Overwrites each element with its converted value. The methods passed in are virtual, so a
    // call through the pointer still reaches an override in a derived class.
    void each(std::vector<double>& v, double (AffineTransformator::*f)(double) const) const {
        for (double& x : v)
            x = (this->*f)(x);
    }
    void copyEach(const std::vector<double>& in, std::vector<double>& out,
                  double (AffineTransformator::*f)(double) const) const {
        // The output is emptied before the input is read, so the two must be different vectors;
        // passing the same one would lose all values.
        out.clear();
        for (const double x : in)
            out.push_back((this->*f)(x));
    }

    double m_massOffset;
    double m_massScale;
    double m_rawOffset;
    double m_rawDelta;
    // Prefix and blob type reported until useConstants replaces them; they go with the linear
    // constants set by the constructor.
    std::string m_prefix = "V3.0CLinearCalibrationConstants";
    unsigned short m_blobTypeId = 4098;
};

}} // namespace mivo::test
