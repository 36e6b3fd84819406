// The decorator mechanism every decorator is built on: it holds the decorated
// (inner) transformator, forwards every operation to it unchanged and carries the
// calibration mode down the chain to the innermost model. The mass-correcting and
// the bounds-checking layers change only what they must.
#pragma once

#include "calibration-core/legacycalibration/ICalibSerialization.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"

#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

// Stands in for the transformator it holds: a call enters here, passes the null check in
// decorated() and goes on to the inner object, which may itself be a decorator. Derived layers
// override just the conversions they alter. The width conversions and the full text start from
// this object instead, so they take the derived layer into account. The inner transformator is
// shared state: setters called here change it for its other holders too. It must be set before any
// forwarded call.
class CalibrationTransformatorDecorator : public virtual ICalibrationTransformator,
                               public virtual ICalibrationTransformatorDecorator,
                               public virtual ICalibrationSerializationTransformators,
                               public virtual wyrlegacy::ICalibSerialization {
public:
    // Hands out the held pointer itself, not a copy, so a caller can change the inner model even
    // through a const decorator. The pointer may be empty.
    ICalibrationTransformatorPtr GetDecoratedTransformator() const override { return m_decorated; }
    // Accepts an empty pointer; forwarded calls then throw until another one is set. The chain
    // must not lead back to this object, or the calibration mode calls would recurse without end.
    void SetDecoratedTransformator(const ICalibrationTransformatorPtr& decorated) override { m_decorated = decorated; }
    // Skips the decorators in between, whereas GetCalibMode asks just the next object, which may
    // answer with a mode of its own.
    int GetDecoratedCalibMode() const override;
    void SetDecoratedCalibMode(int mode) override;

    int GetCalibrationStrategy() const override { return decorated().GetCalibrationStrategy(); }
    double GetIndexOffset() const override { return decorated().GetIndexOffset(); }
    ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        return decorated().GetFunctionalConstants();
    }
    boost::shared_ptr<const ICalibrationConstantsFunctional> ViewFunctionalConstants() const override {
        return decorated().ViewFunctionalConstants();
    }
    // Changes the inner transformator in place. A layer that must not affect other holders has to
    // clone the inner object first, as BoundsCheckingDecorator does.
    void SetFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        decorated().SetFunctionalConstants(constants);
    }
    ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override {
        return decorated().GetPhysicalConstants();
    }
    void SetPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        decorated().SetPhysicalConstants(constants);
    }
    void AdoptFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        decorated().AdoptFunctionalConstants(constants);
    }
    void AdoptPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        decorated().AdoptPhysicalConstants(constants);
    }
    IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return decorated().GetMeasurementModeInfo(); }
    void SetMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) override {
        decorated().SetMeasurementModeInfo(modeInfo);
    }
    // A derived decorator that reports its own mode overrides this pair; GetDecoratedCalibMode
    // still reaches the innermost model, because it recurses through the decorators without asking
    // for their own mode.
    int GetCalibMode() const override { return decorated().GetCalibMode(); }
    void SetCalibMode(const int& calibMode) override { decorated().SetCalibMode(calibMode); }
    void SetIndexOffset(double indexOffset) override { decorated().SetIndexOffset(indexOffset); }
    void AssimilateIndexOffset() override { decorated().AssimilateIndexOffset(); }
    // Both values go on unchanged, so a derived layer that shifts or limits raw values has to
    // adapt them itself if the inner model needs other ones.
    void SetRawStart(double raw, double rawLimit) override { decorated().SetRawStart(raw, rawLimit); }

    // The vector forms call the inner vector forms and do not loop over this object's MassToRaw. A
    // derived layer that changes a conversion must therefore override the single, the in-place and
    // the two-vector form together, or they will give different results.
    void MassesToRaws(std::vector<double>& values) const override { decorated().MassesToRaws(values); }
    void MassesToRaws(const std::vector<double>& masses, std::vector<double>& raws) const override {
        decorated().MassesToRaws(masses, raws);
    }
    double MassToRaw(double mass) const override { return decorated().MassToRaw(mass); }
    void RawsToMasses(std::vector<double>& values) const override { decorated().RawsToMasses(values); }
    void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const override {
        decorated().RawsToMasses(raws, masses);
    }
    double RawToMass(double raw) const override { return decorated().RawToMass(raw); }
    void MassesToIndices(const std::vector<double>& masses, std::vector<int>& indices) const override {
        decorated().MassesToIndices(masses, indices);
    }
    // Goes straight to the inner MassToIndex and not through this object's MassToDIndex, so a
    // correction added to the fractional conversion alone does not show up in integer indices.
    int MassToIndex(double mass) const override { return decorated().MassToIndex(mass); }
    void MassesToDIndices(std::vector<double>& values) const override { decorated().MassesToDIndices(values); }
    void MassesToDIndices(const std::vector<double>& masses, std::vector<double>& dindices) const override {
        decorated().MassesToDIndices(masses, dindices);
    }
    double MassToDIndex(double mass) const override { return decorated().MassToDIndex(mass); }
    void DIndicesToMasses(std::vector<double>& values) const override { decorated().DIndicesToMasses(values); }
    void DIndicesToMasses(const std::vector<double>& dindices, std::vector<double>& masses) const override {
        decorated().DIndicesToMasses(dindices, masses);
    }
    double DIndexToMass(double dindex) const override { return decorated().DIndexToMass(dindex); }
    // One more path from indices to masses: a layer that alters IndexToMass has to override this
    // and IndicesToMasses as well.
    void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const override {
        decorated().IndexRangeToMasses(first, last, masses);
    }
    void IndicesToMasses(const std::vector<int>& indices, std::vector<double>& masses) const override {
        decorated().IndicesToMasses(indices, masses);
    }
    double IndexToMass(int index) const override { return decorated().IndexToMass(index); }
    // Through this object's own position slots, so widths see what the decorator changes.
    double DIndexWidthToMassWidth(double mass, double dindexWidth) const override;
    // Unlike the conversions around it, this runs on this object, so a layer that overrides the
    // position conversions need not override the widths.
    double MassWidthToDIndexWidth(double mass, double massWidth) const override;
    void IndicesToRaws(const std::vector<int>& indices, std::vector<double>& raws) const override {
        decorated().IndicesToRaws(indices, raws);
    }
    // Once forwarded, the call runs wholly inside the inner object; if that object uses its own
    // other conversions, it reaches its own versions and not the overrides of this layer.
    double IndexToRaw(int index) const override { return decorated().IndexToRaw(index); }
    void DIndicesToRaws(std::vector<double>& values) const override { decorated().DIndicesToRaws(values); }
    void DIndicesToRaws(const std::vector<double>& dindices, std::vector<double>& raws) const override {
        decorated().DIndicesToRaws(dindices, raws);
    }
    double DIndexToRaw(double dindex) const override { return decorated().DIndexToRaw(dindex); }
    void RawsToIndices(const std::vector<double>& raws, std::vector<int>& indices) const override {
        decorated().RawsToIndices(raws, indices);
    }
    int RawToIndex(double raw) const override { return decorated().RawToIndex(raw); }
    void RawsToDIndices(std::vector<double>& values) const override { decorated().RawsToDIndices(values); }
    void RawsToDIndices(const std::vector<double>& raws, std::vector<double>& dindices) const override {
        decorated().RawsToDIndices(raws, dindices);
    }
    double RawToDIndex(double raw) const override { return decorated().RawToDIndex(raw); }

    // The blob, its type id, the prefix and the data part are the decorated
    // transformator's; the whole text is written for the chain from here down.
    void SerializeToBlob(std::vector<unsigned char>& blob) const override;
    // Taken from the same inner object as the blob, so the id and the bytes belong together. A
    // derived layer that writes its own blob has to override both.
    unsigned short GetBlobTypeId() const override;
    void SerializeToString(std::string& text) const override;
    // Throws std::logic_error when the inner object is missing or lacks the serialization
    // interface, and so do the blob, type id and data calls.
    std::string GetSerializationPrefix() const override;
    void SerializeDataToString(std::string& text) const override;

protected:
    // Leaves the inner pointer empty, for layers that receive their transformator later through
    // SetDecoratedTransformator.
    CalibrationTransformatorDecorator() = default;
    // Shares the given transformator; a layer that wants its own copy passes a clone.
    explicit CalibrationTransformatorDecorator(const ICalibrationTransformatorPtr& decorated) : m_decorated(decorated) {}
    // Copies the pointer only, so both decorators then work on one inner transformator unless the
    // derived copy constructor clones it.
    CalibrationTransformatorDecorator(const CalibrationTransformatorDecorator&) = default;
    CalibrationTransformatorDecorator& operator=(const CalibrationTransformatorDecorator&) = delete;

    // Refuse with std::logic_error while no decorated transformator is held.
    const ICalibrationTransformator& decorated() const;
    // Chosen in non-const methods, so the setters can change the inner object, while the
    // conversions get the const version.
    ICalibrationTransformator& decorated();
    const ICalibrationSerializationTransformators& decoratedSerialization() const;

    // The inner dump, when there is an inner transformator, for the dumps of the decorators.
    std::string decoratedDump() const;

private:
    // Private, so derived layers reach it through the checked accessors or
    // GetDecoratedTransformator, which does not check for an empty pointer.
    ICalibrationTransformatorPtr m_decorated;
};

}}} // namespace mivo::calibration::Transformation
