// The class template behind every standard calibration model: it owns the
// constants, composes a raw-mass policy with a raw-index policy into all the
// scalar, batch, range and width conversions, and writes the standard dump and
// text data part.
//
// How a model instantiates it:
//
//   class CalibrationTransformatorXyz
//       : public Transformator<CalibrationTransformatorXyz, RMLinear<SquareRoot>, RILinear,
//                              ConstantsSettingNoAction>,
//         public TransformatorFunctionalDegree {
//   public:
//       typedef Transformator<CalibrationTransformatorXyz, RMLinear<SquareRoot>, RILinear,
//                             ConstantsSettingNoAction> Base;
//       typedef ICalibrationConstantsFunctionalXyz FunctionalConstantsInterface;  // ToString shows these
//       typedef ICalibrationConstantsPhysicalXyz PhysicalConstantsInterface;      // when the constants offer them
//       static const char* ClassName() { return "CalibrationTransformatorXyz"; }  // first word of ToString
//
//       CalibrationTransformatorXyz(ICalibrationConstantsFunctionalPtr f, ICalibrationConstantsPhysicalPtr p)
//           : Base(f, p), TransformatorFunctionalDegree(1) {}
//       CalibrationTransformatorXyz(const CalibrationTransformatorXyz& o)       // Clone uses it
//           : ICloneable(o), ICalibrationTransformator(o), ICalibrationSerializationTransformators(o),
//             Base(o.GetFunctionalConstants(), o.GetPhysicalConstants(), o.GetIndexOffset(),
//                  o.GetMeasurementModeInfo()),
//             TransformatorFunctionalDegree(1) {}
//
//       // The serialization specifics of the model:
//       unsigned short GetBlobTypeId() const override;
//       std::string GetSerializationPrefix() const override;
//       void SerializeToBlob(std::vector<unsigned char>& blob) const override;   // legacy block writer
//       void SerializeToString(std::string& text) const override;                // versioned text writer
//       // Optional: monotonicMassRange, usableMassRange, ToString, SerializeDataToString overrides.
//   };
//
// (The template also names itself TransformatorBase.) The copy constructor
// initialises the virtual bases from the source, as above: -Wextra warns about
// a copy constructor that leaves a base to its default constructor. Models are
// created through boost::make_shared (or a boost::shared_ptr): the
// serialization reaches the object through shared_from_this; Clone is the
// template's (a new Model from the copy constructor).
//
// What the template gives: every ICalibrationTransformator operation except
// the two ranges (monotonicMassRange, usableMassRange keep the interface's
// refusing defaults unless the model overrides them; MonotonicRange.h has the
// shared helpers), the standard ToString dump and SerializeDataToString data
// part, and the legacy face forwarding to the model's SerializeToString and
// SerializeToBlob. Operations that need constants (strategy, calib mode,
// IsEqual, SetRawStart, the data part) raise std::logic_error without them.
//
// Policies: policies/RawMassPolicies.h (contract, SquareRoot, NoSquareRoot,
// RMLinear), policies/RawIndexPolicies.h (RILinear), policies/
// ConstantsSettingPolicies.h (ConstantsSettingNoAction); index rounding in
// policies/IndexRounding.h; the batch loops and functors in
// policies/TransformationFunctors.h; the TOF/TOF2 block choice, type ids and
// writers in TOFCalibrationBlobWriters.h. A model reads its stored constants
// without a copy through the protected members (m_functional, m_physical,
// m_modeInfo, m_rawMass, m_rawIndex) or functional(op) / physical(op), which
// raise the missing-constants error.
//
// Stored constants that anything else holds are not changed where they are
// (SetCalibMode, SetRawStart and AssimilateIndexOffset then replace them by changed
// copies), except by a constants hook and the FTMS raw mode: models without a hook
// may therefore let their copies share them (the SharedConstants constructor, which
// the time-of-flight models use) and hand them out for reading
// (ViewFunctionalConstants).
#pragma once

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/Clone.h"
#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/legacycalibration/ICalibSerialization.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/IMeasurementModeInfo.h"
#include "calibration-core/transformation/TransformatorFunctionalDegree.h"
#include "calibration-core/transformation/WidthConversions.h"
#include "calibration-core/transformation/policies/ConstantsSettingPolicies.h"
#include "calibration-core/transformation/policies/IndexRounding.h"
#include "calibration-core/transformation/policies/RawIndexPolicies.h"
#include "calibration-core/transformation/policies/RawMassPolicies.h"
#include "calibration-core/transformation/policies/TransformationFunctors.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

// The tag of model constructors that keep the constants they are handed, made for the
// model alone, instead of copies of them.
struct KeepConstants {};

// std::logic_error for an operation that needs constants the transformator was
// built without; what names the missing piece ("functional constants", ...).
[[noreturn]] void throwMissingConstants(const char* operation, const char* what);

template <class Model, class RM, class RI, class ConstantsSetting>
class Transformator : public wyrlegacy::ICalibSerialization,
                      public virtual ICalibrationTransformator,
                      public virtual ICalibrationSerializationTransformators {
public:
    typedef Transformator<Model, RM, RI, ConstantsSetting> TransformatorBase;

    boost::shared_ptr<ICloneable> Clone() const override {
        return boost::make_shared<Model>(static_cast<const Model&>(*this));
    }

    int GetCalibrationStrategy() const override {
        return functional("GetCalibrationStrategy").GetCalibrationStrategy();
    }
    double GetIndexOffset() const override { return m_rawIndex.indexOffset; }
    void SetIndexOffset(double indexOffset) override { m_rawIndex.indexOffset = indexOffset; }

    ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        return calibration::Clone(m_functional);
    }
    // Only models without a constants hook keep their stored constants unchanged: the
    // FTMS models' hook and raw mode adjust theirs where they are.
    boost::shared_ptr<const ICalibrationConstantsFunctional> ViewFunctionalConstants() const override {
        if (kSharesConstants)
            return m_functional;
        return calibration::Clone(m_functional);
    }
    ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override { return calibration::Clone(m_physical); }
    IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return calibration::Clone(m_modeInfo); }

    // The constants stay stored when the policy refuses them; the coefficients then
    // keep their previous values. The constants-setting hook gets the stored
    // objects: the FTMS models' hook adjusts their own physical constants. The
    // setters store a copy, the adopting forms the object handed over; models that
    // check constants first override the adopting forms, which the setters reach.
    void SetFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        if (constants)
            AdoptFunctionalConstants(calibration::Clone(constants));
    }
    void SetPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        if (constants)
            AdoptPhysicalConstants(calibration::Clone(constants));
    }
    void AdoptFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        if (constants)
            storeFunctional(constants);
    }
    void AdoptPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        if (constants)
            storePhysical(constants);
    }
    void SetMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) override {
        m_modeInfo = modeInfo ? calibration::Clone(modeInfo) : IMeasurementModeInfoPtr();
    }

    int GetCalibMode() const override { return functional("GetCalibMode").GetCalibMode(); }
    void SetCalibMode(const int& calibMode) override {
        if (!m_functional)
            throwMissingConstants("SetCalibMode", "functional constants");
        owned(m_functional)->SetCalibMode(calibMode);
    }

    // Same model class and equal constants; index offset and mode info do not count.
    bool IsEqual(const ICalibrationTransformatorConstPtr& other) const override {
        const Model* otherModel = dynamic_cast<const Model*>(other.get());
        if (!otherModel)
            return false;
        if (!m_functional || !m_physical || !otherModel->m_functional || !otherModel->m_physical)
            throwMissingConstants("IsEqual", "functional and physical constants");
        const bool functionalEqual = otherModel->GetFunctionalConstants()->IsEqual(GetFunctionalConstants());
        const bool physicalEqual = otherModel->GetPhysicalConstants()->IsEqual(GetPhysicalConstants());
        return functionalEqual && physicalEqual;
    }

    // Moves the index offset into the constants; the raw-mass coefficients stay.
    void AssimilateIndexOffset() override {
        const double offset = m_rawIndex.indexOffset;
        if (m_physical)
            owned(m_physical)->AssimilateIndexOffset(offset);
        if (m_functional)
            owned(m_functional)->AssimilateIndexOffset(offset);
        m_rawIndex.indexOffset = 0;
        m_rawIndex.UpdatePhysicalConstants(m_physical);
    }
    void SetRawStart(double raw, double rawLimit) override {
        if (!m_physical)
            throwMissingConstants("SetRawStart", "physical constants");
        owned(m_physical)->SetRawStart(raw, rawLimit);
        m_rawIndex.UpdatePhysicalConstants(m_physical);
    }

    // Scalar conversions: the batch functors call these without the virtual table.
    double MassToRaw(double mass) const override { return m_rawMass.MassToRaw(mass); }
    double RawToMass(double raw) const override { return m_rawMass.RawToMass(raw); }
    double MassToDIndex(double mass) const override { return m_rawIndex.RawToDIndex(m_rawMass.MassToRaw(mass)); }
    int MassToIndex(double mass) const override { return roundToIndex(MassToDIndex(mass)); }
    double DIndexToMass(double dindex) const override { return m_rawMass.RawToMass(m_rawIndex.DIndexToRaw(dindex)); }
    double IndexToMass(int index) const override { return m_rawMass.RawToMass(m_rawIndex.IndexToRaw(index)); }
    double IndexToRaw(int index) const override { return m_rawIndex.IndexToRaw(index); }
    double DIndexToRaw(double dindex) const override { return m_rawIndex.DIndexToRaw(dindex); }
    int RawToIndex(double raw) const override { return m_rawIndex.RawToIndex(raw); }
    double RawToDIndex(double raw) const override { return m_rawIndex.RawToDIndex(raw); }

    // The same conversions with a failure sink (policies/FailureSinks.h), which
    // the batch kernels compile into their vector loops through the functors.
    // The raw-mass ones exist where the RM policy offers its sink forms.
    template <class Sink>
    auto MassToRaw(double mass, const Sink& sink) const -> decltype(std::declval<const RM&>().MassToRaw(mass, sink)) {
        return m_rawMass.MassToRaw(mass, sink);
    }
    template <class Sink>
    auto RawToMass(double raw, const Sink& sink) const -> decltype(std::declval<const RM&>().RawToMass(raw, sink)) {
        return m_rawMass.RawToMass(raw, sink);
    }
    template <class Sink>
    auto MassToDIndex(double mass, const Sink& sink) const
        -> decltype(std::declval<const RM&>().MassToRaw(mass, sink)) {
        return m_rawIndex.RawToDIndex(m_rawMass.MassToRaw(mass, sink));
    }
    template <class Sink>
    auto MassToIndex(double mass, const Sink& sink) const
        -> decltype(roundToIndex(std::declval<const RM&>().MassToRaw(mass, sink))) {
        return roundToIndex(MassToDIndex(mass, sink));
    }
    template <class Sink>
    auto DIndexToMass(double dindex, const Sink& sink) const
        -> decltype(std::declval<const RM&>().RawToMass(dindex, sink)) {
        return m_rawMass.RawToMass(m_rawIndex.DIndexToRaw(dindex), sink);
    }
    template <class Sink>
    auto IndexToMass(int index, const Sink& sink) const
        -> decltype(std::declval<const RM&>().RawToMass(static_cast<double>(index), sink)) {
        return m_rawMass.RawToMass(m_rawIndex.IndexToRaw(index), sink);
    }
    template <class Sink>
    double IndexToRaw(int index, const Sink&) const { return m_rawIndex.IndexToRaw(index); }
    template <class Sink>
    double DIndexToRaw(double dindex, const Sink&) const { return m_rawIndex.DIndexToRaw(dindex); }
    template <class Sink>
    int RawToIndex(double raw, const Sink&) const { return m_rawIndex.RawToIndex(raw); }
    template <class Sink>
    double RawToDIndex(double raw, const Sink&) const { return m_rawIndex.RawToDIndex(raw); }

    double DIndexWidthToMassWidth(double mass, double dindexWidth) const override {
        return dindexWidthToMassWidth(*this, mass, dindexWidth);
    }
    double MassWidthToDIndexWidth(double mass, double massWidth) const override {
        return massWidthToDIndexWidth(*this, mass, massWidth);
    }

    void MassesToRaws(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::MassRawTransformFunctor<TransformatorBase>(*this), values);
    }
    void MassesToRaws(const std::vector<double>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::MassRawTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void RawsToMasses(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::RawMassTransformFunctor<TransformatorBase>(*this), values);
    }
    void RawsToMasses(const std::vector<double>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::RawMassTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void MassesToDIndices(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::MassDIndexTransformFunctor<TransformatorBase>(*this), values);
    }
    void MassesToDIndices(const std::vector<double>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::MassDIndexTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void DIndicesToMasses(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::DIndexMassTransformFunctor<TransformatorBase>(*this), values);
    }
    void DIndicesToMasses(const std::vector<double>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::DIndexMassTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void DIndicesToRaws(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::DIndexRawTransformFunctor<TransformatorBase>(*this), values);
    }
    void DIndicesToRaws(const std::vector<double>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::DIndexRawTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void RawsToDIndices(std::vector<double>& values) const override {
        Functors::BatchTransformation(Functors::RawDIndexTransformFunctor<TransformatorBase>(*this), values);
    }
    void RawsToDIndices(const std::vector<double>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::RawDIndexTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void MassesToIndices(const std::vector<double>& in, std::vector<int>& out) const override {
        Functors::BatchTransformation(Functors::MassIndexTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void RawsToIndices(const std::vector<double>& in, std::vector<int>& out) const override {
        Functors::BatchTransformation(Functors::RawIndexTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void IndicesToMasses(const std::vector<int>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::IndexMassTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void IndicesToRaws(const std::vector<int>& in, std::vector<double>& out) const override {
        Functors::BatchTransformation(Functors::IndexRawTransformFunctor<TransformatorBase>(*this), in, out);
    }
    void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const override {
        Functors::RangeTransformation(Functors::IndexMassTransformFunctor<TransformatorBase>(*this), first, last,
                                      masses);
    }

    // The standard dump; what is missing is left out.
    std::string ToString() const override { return dump("\n\t]\n"); }

    // The standard data part: prefix, physical and functional constants' texts,
    // twice; the reader takes the first copy.
    void SerializeDataToString(std::string& text) const override {
        const ICalibrationSerializationConstants* physical =
            interfaceCast<const ICalibrationSerializationConstants>(m_physical.get());
        const ICalibrationSerializationConstants* functional =
            interfaceCast<const ICalibrationSerializationConstants>(m_functional.get());
        if (!physical || !functional)
            throwMissingConstants("SerializeDataToString", "functional and physical constants with a text form");
        std::string block = this->GetSerializationPrefix() + " ";
        physical->Serialize(block);
        functional->Serialize(block);
        text += block;
        text += block;
        text += " ";
    }

protected:
    // The dump up to "\tIndex offset[<offset>] ", then closing: the standard
    // models close with "\n\t]\n", the ion-trap and FTMS models otherwise.
    std::string dump(const char* closing) const {
        std::ostringstream os;
        os << Model::ClassName() << "[ " << this->GetSerializationPrefix() << "\n";
        if (interfaceCast<const typename Model::FunctionalConstantsInterface>(m_functional.get()))
            os << m_functional->ToString();
        if (interfaceCast<const typename Model::PhysicalConstantsInterface>(m_physical.get()))
            os << m_physical->ToString();
        if (m_modeInfo)
            os << m_modeInfo->ToString();
        os << "\tIndex offset[" << m_rawIndex.indexOffset << "] " << closing;
        return os.str();
    }

    Transformator(const ICalibrationConstantsFunctionalPtr& functional,
                  const ICalibrationConstantsPhysicalPtr& physical) {
        SetFunctionalConstants(functional);
        SetPhysicalConstants(physical);
    }
    Transformator(const ICalibrationConstantsFunctionalPtr& functional,
                  const ICalibrationConstantsPhysicalPtr& physical, KeepConstants) {
        if (functional)
            storeFunctional(functional);
        if (physical)
            storePhysical(physical);
    }
    // Copies that do not share (SharedConstants below) go through this constructor,
    // handing over fresh deep copies of the source's constants and mode info
    // (coefficients derived again); it keeps the objects it is given, which a second
    // copy would only duplicate.
    Transformator(const ICalibrationConstantsFunctionalPtr& functional,
                  const ICalibrationConstantsPhysicalPtr& physical, double indexOffset,
                  const IMeasurementModeInfoPtr& modeInfo) {
        if (functional)
            storeFunctional(functional);
        if (physical)
            storePhysical(physical);
        m_modeInfo = modeInfo;
        m_rawIndex.indexOffset = indexOffset;
    }
    // A copy that shares the source's constants and mode info, which neither changes
    // where they are, and takes its coefficients over: for models whose constants
    // hook does nothing, the hook then having nothing to repeat on the copy.
    static constexpr bool kSharesConstants = std::is_same<ConstantsSetting, ConstantsSettingNoAction>::value;
    struct SharedConstants {};
    Transformator(const Transformator& other, SharedConstants)
        : m_functional(other.m_functional), m_physical(other.m_physical), m_modeInfo(other.m_modeInfo),
          m_rawMass(other.m_rawMass), m_rawIndex(other.m_rawIndex), m_constantsSetting(other.m_constantsSetting) {
        static_assert(kSharesConstants,
                      "a constants hook may change the stored constants, which copies must then not share");
    }
    Transformator(const Transformator&) = delete;
    Transformator& operator=(const Transformator&) = delete;

    // The stored constants themselves, for the model's own operations.
    const ICalibrationConstantsFunctional& functional(const char* operation) const {
        if (!m_functional)
            throwMissingConstants(operation, "functional constants");
        return *m_functional;
    }
    const ICalibrationConstantsPhysical& physical(const char* operation) const {
        if (!m_physical)
            throwMissingConstants(operation, "physical constants");
        return *m_physical;
    }

    // Stored constants about to be changed: themselves while this object alone holds
    // them, else a copy that replaces them here, so that copies of the model and
    // views of the constants keep what they hold.
    template <class Pointer>
    static Pointer& owned(Pointer& stored) {
        if (stored.use_count() > 1)
            stored = calibration::Clone(stored);
        return stored;
    }

    // Stores constants this object alone holds, and derives the coefficients from them.
    void storeFunctional(ICalibrationConstantsFunctionalPtr constants) {
        m_functional = std::move(constants);
        m_constantsSetting(m_functional, m_physical);
        m_rawMass.UpdateFunctionalConstants(m_functional);
    }
    void storePhysical(ICalibrationConstantsPhysicalPtr constants) {
        m_physical = std::move(constants);
        m_constantsSetting(m_functional, m_physical);
        m_rawIndex.UpdatePhysicalConstants(m_physical);
    }

    // The same with the coefficients already derived from them, for models whose
    // constants hook does nothing.
    void storeFunctional(ICalibrationConstantsFunctionalPtr constants, const RM& derived) {
        static_assert(kSharesConstants, "the constants hook would not run");
        m_functional = std::move(constants);
        m_rawMass = derived;
    }
    void storePhysical(ICalibrationConstantsPhysicalPtr constants, const RI& derived) {
        static_assert(kSharesConstants, "the constants hook would not run");
        m_physical = std::move(constants);
        m_rawIndex = derived;
    }

    ICalibrationConstantsFunctionalPtr m_functional;
    ICalibrationConstantsPhysicalPtr m_physical;
    IMeasurementModeInfoPtr m_modeInfo;
    RM m_rawMass;
    RI m_rawIndex;
    ConstantsSetting m_constantsSetting;
};

}}} // namespace mivo::calibration::Transformation
