// Stand-ins for the calibration models behind the calibration database reader: each
// records which model was asked for and the constants it was given, so the tests
// see what a row became; temperature information goes onto the stand-ins' own
// constants, and the library's compensator adapts them.
#pragma once

#include "calibration-core/Clone.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "io/calibration-access/MzTrafoModels.h"
#include "tests/support/PartialTransformator.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace test {

namespace mc = mivo::calibration;

class ModelStandIn : public PartialTransformator {
public:
    // Cloning the constants keeps later changes by the caller out of the record. Clone has to
    // accept null here, because hpc() passes two empty pointers.
    ModelStandIn(std::string model, const mc::ICalibrationConstantsFunctionalPtr& functional,
                 const mc::ICalibrationConstantsPhysicalPtr& physical)
        : PartialTransformator("not used by the calibration database reader"), model(std::move(model)),
          functional_(mc::Clone(functional)), physical_(mc::Clone(physical)) {}
    // ICloneable is a virtual base, so this most derived class must initialize it itself. The
    // wrapped transformator is cloned too, so a copy shares neither constants nor inner model with
    // its source.
    ModelStandIn(const ModelStandIn& other)
        : ICloneable(other), PartialTransformator(other), model(other.model), inner(mc::Clone(other.inner)),
          hpcCoefficients(other.hpcCoefficients), hpcScalars(other.hpcScalars),
          functional_(mc::Clone(other.functional_)), physical_(mc::Clone(other.physical_)),
          modeInfo_(mc::Clone(other.modeInfo_)) {}

    // Cloning runs through the copy constructor above; a field added to the class but not to that
    // constructor would be lost in every clone.
    boost::shared_ptr<mc::ICloneable> Clone() const override { return boost::make_shared<ModelStandIn>(*this); }
    std::string ToString() const override { return model; }

    // Needs functional constants to be present, either its own or those of the wrapped model, as
    // the pointer is dereferenced unchecked.
    int GetCalibrationStrategy() const override { return functional()->GetCalibrationStrategy(); }
    // An HPC stand-in forwards the constants to the model it wraps, as decorators do.
    mc::ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
        // The caller gets a copy, so editing it changes nothing until it is handed back through
        // SetFunctionalConstants.
        return mc::Clone(functional());
    }
    void SetFunctionalConstants(const mc::ICalibrationConstantsFunctionalPtr& c) override {
        if (inner)
            inner->SetFunctionalConstants(c);
        else if (c)
            functional_ = mc::Clone(c);
    }
    mc::ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override {
        return inner ? inner->GetPhysicalConstants() : mc::Clone(physical_);
    }
    void SetPhysicalConstants(const mc::ICalibrationConstantsPhysicalPtr& c) override {
        if (inner)
            inner->SetPhysicalConstants(c);
        else if (c)
            physical_ = mc::Clone(c);
    }
    // Unlike the constants, the mode information stays on the wrapper itself and is not forwarded
    // to inner.
    mc::IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return mc::Clone(modeInfo_); }
    void SetMeasurementModeInfo(const mc::IMeasurementModeInfoPtr& m) override { modeInfo_ = mc::Clone(m); }

    template <class T>
    boost::shared_ptr<T> functionalAs() const {
        return boost::dynamic_pointer_cast<T>(GetFunctionalConstants());
    }
    template <class T>
    boost::shared_ptr<T> physicalAs() const {
        return boost::dynamic_pointer_cast<T>(GetPhysicalConstants());
    }

    std::string model;
    mc::ICalibrationTransformatorPtr inner;
    std::vector<double> hpcCoefficients;
    // Holds c0, c2, minimum mass and maximum mass, in this order; empty for models other than HPC.
    std::vector<double> hpcScalars;

private:
    mc::ICalibrationConstantsFunctionalPtr functional() const {
        // Returns either a copy from the wrapped model or the object's own pointer, uncopied,
        // which is why the public getter clones the result.
        return inner ? inner->GetFunctionalConstants() : functional_;
    }

    mc::ICalibrationConstantsFunctionalPtr functional_;
    mc::ICalibrationConstantsPhysicalPtr physical_;
    mc::IMeasurementModeInfoPtr modeInfo_;
};

inline boost::shared_ptr<ModelStandIn> standIn(const mc::ICalibrationTransformatorPtr& trafo) {
    // A null transformator also casts to null and so throws, which lets callers use the result
    // without a check.
    const boost::shared_ptr<ModelStandIn> s = boost::dynamic_pointer_cast<ModelStandIn>(trafo);
    if (!s)
        throw std::logic_error("not a model stand-in");
    return s;
}

class StandInModels : public io::calibration::MzTrafoModels {
public:
    typedef mc::ICalibrationTransformatorPtr Ptr;

    Ptr tofQuadratic(const mc::ICalibrationConstantsFunctionalTOF1Ptr& f,
                     const mc::ICalibrationConstantsPhysicalTOFPtr& p) const override {
        return make("TOFQuadratic", f, p);
    }
    Ptr tof2Cubic(const mc::ICalibrationConstantsFunctionalTOF2Ptr& f,
                  const mc::ICalibrationConstantsPhysicalTOFPtr& p) const override {
        return make("TOF2Cubic", f, p);
    }
    // The linear and quadratic requests take the same constant types, so the recorded name is the
    // only thing that tells a test which one was chosen.
    Ptr vindrelLinear(const mc::ICalibrationConstantsFunctionalVindrelPtr& f,
                      const mc::ICalibrationConstantsPhysicalVindrelPtr& p) const override {
        return make("VindrelLinear", f, p);
    }
    Ptr vindrelQuadratic(const mc::ICalibrationConstantsFunctionalVindrelPtr& f,
                         const mc::ICalibrationConstantsPhysicalVindrelPtr& p) const override {
        return make("VindrelQuadratic", f, p);
    }
    Ptr ftms04(const mc::ICalibrationConstantsFunctionalFTMS04Ptr& f,
               const mc::ICalibrationConstantsPhysicalFTMSPtr& p) const override {
        return make("FTMS04", f, p);
    }
    Ptr ftms15(const mc::ICalibrationConstantsFunctionalFTMS1356Ptr& f,
               const mc::ICalibrationConstantsPhysicalFTMSPtr& p) const override {
        return make("FTMS15", f, p);
    }
    Ptr hpc(const Ptr& inner, const std::vector<double>& coefficients, double c0, double c2, double minMass,
            double maxMass) const override {
        // Both constants stay empty because the wrapper takes them from inner, which is set right
        // after construction.
        const boost::shared_ptr<ModelStandIn> s = boost::make_shared<ModelStandIn>(
            "HPC", mc::ICalibrationConstantsFunctionalPtr(), mc::ICalibrationConstantsPhysicalPtr());
        s->inner = mc::CloneTransformator(inner);
        s->hpcCoefficients = coefficients;
        s->hpcScalars = {c0, c2, minMass, maxMass};
        return s;
    }

    // TOF1 and TOF2 constants become their temperature-compensated classes.
    Ptr addTemperatureCompensationInfo(const Ptr& trafo, const std::vector<double>& temperatures,
                                       const std::vector<double>& factors,
                                       mc::TemperatureCompensationMode mode) const override {
        const Ptr copy = mc::CloneTransformator(trafo);
        const mc::ICalibrationConstantsFunctionalPtr f = copy->GetFunctionalConstants();
        if (const auto tof2 = boost::dynamic_pointer_cast<mc::ICalibrationConstantsFunctionalTOF2>(f))
            copy->SetFunctionalConstants(mc::createConstantsFunctionalTOF2TemperatureCompensation(
                tof2->GetC0(), tof2->GetC1(), tof2->GetC2(), tof2->GetC3(), tof2->GetDm(), temperatures, factors,
                mode));
        else if (const auto tof1 = boost::dynamic_pointer_cast<mc::ICalibrationConstantsFunctionalTOF1>(f))
            copy->SetFunctionalConstants(mc::createConstantsFunctionalTOF1TemperatureCompensation(
                tof1->GetC0(), tof1->GetC1(), tof1->GetC2(), temperatures, factors, mode));
        else
            throw std::runtime_error("Non-supported strategy.");
        return copy;
    }

    // The library's compensator, counted.
    Ptr compensate(const Ptr& reference, const std::vector<double>& factors,
                   const std::vector<double>& referenceTemperatures, const Ptr& measured) const override {
        // Counted before the library is called, so a compensation that throws is counted as well.
        ++compensations;
        return io::calibration::standardMzTrafoModels().compensate(reference, factors, referenceTemperatures,
                                                                   measured);
    }

    // Mutable because compensate() is const in the interface but still has to count.
    mutable int compensations = 0;

private:
    static Ptr make(const char* model, const mc::ICalibrationConstantsFunctionalPtr& f,
                    const mc::ICalibrationConstantsPhysicalPtr& p) {
        return boost::make_shared<ModelStandIn>(model, f, p);
    }
};

}} // namespace mivo::test
