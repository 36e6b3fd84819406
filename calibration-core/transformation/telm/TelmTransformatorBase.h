// What the two TOF/TOF models share: the inner time-of-flight model that keeps
// the index <-> raw-time relation and the physical constants, the calib mode,
// and every conversion built from the model's own MassToRaw, RawToMass and
// IndexToMass. The model class supplies those three and its polynomial.
#pragma once

#include "calibration-core/Clone.h"
#include "calibration-core/legacycalibration/ICalibSerialization.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/WidthConversions.h"
#include "calibration-core/transformation/policies/IndexRounding.h"
#include "calibration-core/transformation/policies/TransformationFunctors.h"
#include "calibration-core/transformation/telm/ICalibrationTransformatorTELM.h"

#include <boost/pointer_cast.hpp>

#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

// std::invalid_argument naming the model.
[[noreturn]] void throwWithoutInnerModel(const char* model);

// Implements the conversions between mass, raw time and index by chaining two halves: the derived
// model turns masses into raw times and back, and the inner time-of-flight model turns raw times
// into indices and back. The derived class passes itself as Model, so the shared code can reach
// its conversions and its static ClassName. The inner model is a private deep copy made on
// construction and never empty afterwards, which is why the forwarding methods use it without a
// check. Offset and physical constants live only in that copy.
template <class Model>
class TelmTransformatorBase : public virtual ICalibrationTransformatorTELM,
                              public virtual ICalibrationSerializationTransformators,
                              public virtual wyrlegacy::ICalibSerialization {
public:
    double GetIndexOffset() const override { return m_tof->GetIndexOffset(); }
    ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override { return m_tof->GetPhysicalConstants(); }
    // Changes the private copy, so the transformator once passed to the constructor does not see
    // it.
    void SetPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        m_tof->SetPhysicalConstants(constants);
    }
    IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return IMeasurementModeInfoPtr(); }
    // This is the outer model's own mode; the inner model's is not consulted.
    int GetCalibMode() const override { return m_calibMode; }
    void SetIndexOffset(double indexOffset) override { m_tof->SetIndexOffset(indexOffset); }
    void AssimilateIndexOffset() override { m_tof->AssimilateIndexOffset(); }
    void SetRawStart(double raw, double rawLimit) override { m_tof->SetRawStart(raw, rawLimit); }

    // Equal physical constants of the inner models and equal polynomials; the
    // calib mode and the inner functional constants are not compared.
    bool IsEqual(const ICalibrationTransformatorConstPtr& other) const override {
        // An empty pointer or a model of another family gives an empty cast and so counts as
        // unequal.
        const boost::shared_ptr<const ICalibrationTransformatorTELM> telm =
            boost::dynamic_pointer_cast<const ICalibrationTransformatorTELM>(other);
        if (!telm)
            return false;
        const ICalibrationConstantsPhysicalPtr own = m_tof->GetPhysicalConstants();
        // Missing constants on this side make the result false even if the other side has none
        // either.
        if (!own || !own->IsEqual(telm->GetPhysicalConstants()))
            return false;
        const ICalibrationPolynomialTELMPtr mine = GetPolynomial();
        // Both TOF/TOF models pass the cast above, so telling one kind from the other is left to
        // the polynomials' comparison.
        return mine && mine->IsEqual(telm->GetPolynomial());
    }

    // The functor is built on the concrete model, so each value goes through that model's own
    // formula.
    void MassesToRaws(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::MassRawTransformFunctor<Model>(model()), values);
    }
    void MassesToRaws(const std::vector<double>& masses, std::vector<double>& raws) const override {
        Functors::BatchTransformation(Functors::MassRawTransformFunctor<Model>(model()), masses, raws);
    }
    void RawsToMasses(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::RawMassTransformFunctor<Model>(model()), values);
    }
    void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const override {
        Functors::BatchTransformation(Functors::RawMassTransformFunctor<Model>(model()), raws, masses);
    }
    // The raw times go into a scratch vector, since the result is of another type and the masses
    // must stay as they are.
    void MassesToIndices(const std::vector<double>& masses, std::vector<int>& indices) const override {
        std::vector<double> raws;
        MassesToRaws(masses, raws);
        RawsToIndices(raws, indices);
    }
    // Rounds the fractional index itself, whereas the batch version above leaves the step from raw
    // time to whole index to the inner model.
    int MassToIndex(double mass) const override { return roundToIndex(MassToDIndex(mass)); }
    // Works in place in two passes: after the first the vector holds raw times, after the second
    // fractional indices. The passes cannot be swapped, as the second expects raw times.
    void MassesToDIndices(std::vector<double>& values) const override {
        MassesToRaws(values);
        RawsToDIndices(values);
    }
    void MassesToDIndices(const std::vector<double>& masses, std::vector<double>& dindices) const override {
        std::vector<double> raws;
        MassesToRaws(masses, raws);
        RawsToDIndices(raws, dindices);
    }
    double MassToDIndex(double mass) const override { return m_tof->RawToDIndex(MassToRaw(mass)); }
    // The reverse path, again in place: indices become raw times first, and only then can the
    // model's formula give masses.
    void DIndicesToMasses(std::vector<double>& values) const override {
        DIndicesToRaws(values);
        RawsToMasses(values);
    }
    void DIndicesToMasses(const std::vector<double>& dindices, std::vector<double>& masses) const override {
        std::vector<double> raws;
        DIndicesToRaws(dindices, raws);
        RawsToMasses(raws, masses);
    }
    double DIndexToMass(double dindex) const override { return RawToMass(m_tof->DIndexToRaw(dindex)); }
    // Uses the model's IndexToMass for the range, without a scratch vector of raw times as in
    // IndicesToMasses.
    void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const override {
        Functors::RangeTransformation(Functors::IndexMassTransformFunctor<Model>(model()), first, last, masses);
    }
    void IndicesToMasses(const std::vector<int>& indices, std::vector<double>& masses) const override {
        std::vector<double> raws;
        IndicesToRaws(indices, raws);
        RawsToMasses(raws, masses);
    }
    // The mass is needed along with the width because the relation is not linear: the same index
    // width spans different mass widths at different masses. The helper gets this object and so
    // uses its conversions.
    double DIndexWidthToMassWidth(double mass, double dindexWidth) const override {
        return dindexWidthToMassWidth(*this, mass, dindexWidth);
    }
    double MassWidthToDIndexWidth(double mass, double massWidth) const override {
        return massWidthToDIndexWidth(*this, mass, massWidth);
    }

    // From here on the conversions involve no mass and go straight to the inner model, so the
    // polynomial has no influence on them.
    void IndicesToRaws(const std::vector<int>& indices, std::vector<double>& raws) const override {
        m_tof->IndicesToRaws(indices, raws);
    }
    double IndexToRaw(int index) const override { return m_tof->IndexToRaw(index); }
    void DIndicesToRaws(std::vector<double>& values) const override { m_tof->DIndicesToRaws(values); }
    void DIndicesToRaws(const std::vector<double>& dindices, std::vector<double>& raws) const override {
        m_tof->DIndicesToRaws(dindices, raws);
    }
    double DIndexToRaw(double dindex) const override { return m_tof->DIndexToRaw(dindex); }
    void RawsToIndices(const std::vector<double>& raws, std::vector<int>& indices) const override {
        m_tof->RawsToIndices(raws, indices);
    }
    int RawToIndex(double raw) const override { return m_tof->RawToIndex(raw); }
    void RawsToDIndices(std::vector<double>& values) const override { m_tof->RawsToDIndices(values); }
    void RawsToDIndices(const std::vector<double>& raws, std::vector<double>& dindices) const override {
        m_tof->RawsToDIndices(raws, dindices);
    }
    double RawToDIndex(double raw) const override { return m_tof->RawToDIndex(raw); }

    // The inner model itself (not a copy).
    ICalibrationTransformatorPtr GetTofTransformator() const { return m_tof; }

protected:
    // A private deep copy of the inner model.
    // The models cannot work without one: an empty inner model is refused.
    explicit TelmTransformatorBase(const ICalibrationTransformatorPtr& tof) : m_tof(CloneTransformator(tof)) {
        // Tests the copy, not the argument, so it holds for whatever the cloning returned.
        // ClassName has to be static, because the Model part of the object does not exist yet at
        // this point.
        if (!m_tof)
            throwWithoutInnerModel(Model::ClassName());
    }
    // Clones the inner model again instead of sharing the pointer; otherwise a new index offset or
    // new constants on one copy would change the other too. A new member has to be added to this
    // list.
    TelmTransformatorBase(const TelmTransformatorBase& other)
        : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorTELM(other),
          ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other),
          m_tof(CloneTransformator(other.m_tof)), m_calibMode(other.m_calibMode) {}

    // Valid only if Model really derives from TelmTransformatorBase<Model>. It must not be used in
    // the constructors here, where the Model part is not yet built.
    const Model& model() const { return static_cast<const Model&>(*this); }

    ICalibrationTransformatorPtr m_tof;
    // Starts at 0 and is not taken over from the inner model.
    int m_calibMode = 0;
};

}}} // namespace mivo::calibration::Transformation
