// Test-side decorators: each wraps an inner transformator, forwards its
// constants and conversions, and offers one decorator face (high-precision
// correction, raw bounds, index bounds) for the chain walks under test.
#pragma once

#include "StandInModels.h"

#include "calibration-core/Clone.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace mivo { namespace test {

// Lets tests stack transformators in a chain, outermost first. StubDecorator holds the next one
// and passes constants, modes, raw-to-mass conversion and data serialization to it, so such a call
// on the outer end runs down to the innermost model. The derived decorators each add one interface
// with stored values and leave the conversions alone: neither the bounds nor the correction
// changes a mass. The inner pointer must be set before a forwarded call, because the forwarding
// methods use it without testing it. Copying a decorator clones the chain below it.
class StubDecorator : public BlockWritingTransformator, public virtual calibration::ICalibrationTransformatorDecorator {
public:
    explicit StubDecorator(const calibration::ICalibrationTransformatorPtr& inner) : m_inner(inner) {}
    // The most derived class initialises virtual bases, so ICloneable and the decorator interface
    // are named here; left out, they would be default-constructed. The inner transformator is
    // cloned rather than shared, so SetCalibMode on a copy reaches the copy's own inner one.
    StubDecorator(const StubDecorator& other)
        : ICloneable(other), ICalibrationTransformatorDecorator(other), BlockWritingTransformator(other),
          m_inner(calibration::CloneTransformator(other.m_inner)), m_decoratedCalibMode(other.m_decoratedCalibMode) {}

    // Derived decorators override this again because make_shared names the type to build: with
    // this version a StubHPC would be copied as a plain StubDecorator and lose its extra
    // interface.
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<StubDecorator>(*this);
    }

    calibration::ICalibrationTransformatorPtr GetDecoratedTransformator() const override { return m_inner; }
    void SetDecoratedTransformator(const calibration::ICalibrationTransformatorPtr& inner) override { m_inner = inner; }
    // This mode belongs to the decorator itself, while GetCalibMode asks the inner one: after
    // SetDecoratedCalibMode(3), GetCalibMode still gives the inner mode.
    int GetDecoratedCalibMode() const override { return m_decoratedCalibMode; }
    void SetDecoratedCalibMode(int mode) override { m_decoratedCalibMode = mode; }

    int GetCalibrationStrategy() const override { return m_inner->GetCalibrationStrategy(); }
    // The base class picks its TOF or TOF2 form by casting these constants, so forwarding them
    // also makes the inherited GetSerializationPrefix follow the inner model.
    FunctionalPtr GetFunctionalConstants() const override { return m_inner->GetFunctionalConstants(); }
    void SetFunctionalConstants(const FunctionalPtr& c) override { m_inner->SetFunctionalConstants(c); }
    PhysicalPtr GetPhysicalConstants() const override { return m_inner->GetPhysicalConstants(); }
    ModeInfoPtr GetMeasurementModeInfo() const override { return m_inner->GetMeasurementModeInfo(); }
    int GetCalibMode() const override { return m_inner->GetCalibMode(); }
    void SetCalibMode(const int& mode) override { m_inner->SetCalibMode(mode); }
    double GetIndexOffset() const override { return m_inner->GetIndexOffset(); }
    double RawToMass(double raw) const override { return m_inner->RawToMass(raw); }
    void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const override {
        m_inner->RawsToMasses(raws, masses);
    }
    // The inner transformator must also implement the serialization interface, since the result of
    // the cast is used directly. The id and the blob both come from it, so they agree with each
    // other and carry no sign of the decorator.
    unsigned short GetBlobTypeId() const override {
        return boost::dynamic_pointer_cast<calibration::ICalibrationSerializationTransformators>(m_inner)
            ->GetBlobTypeId();
    }
    void SerializeToBlob(std::vector<unsigned char>& blob) const override {
        boost::dynamic_pointer_cast<calibration::ICalibrationSerializationTransformators>(m_inner)->SerializeToBlob(
            blob);
    }
    void SerializeDataToString(std::string& text) const override {
        boost::dynamic_pointer_cast<calibration::ICalibrationSerializationTransformators>(m_inner)
            ->SerializeDataToString(text);
    }

private:
    calibration::ICalibrationTransformatorPtr m_inner;
    int m_decoratedCalibMode = 0;
};

// A polynomial of neither correction kind.
class StubPolynomial : public virtual calibration::ICalibrationPolynomial {
public:
    // Without an argument the list is empty. The setters below take values and drop them, so the
    // parent mass and both argument limits stay 0.
    explicit StubPolynomial(std::vector<double> coefficients = {}) : m_coefficients(std::move(coefficients)) {}
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<StubPolynomial>(*this);
    }
    std::vector<double> GetCoefficients() const override { return m_coefficients; }
    double GetParentMass() const override { return 0; }
    void SetParentMass(const double&) override {}
    double GetMinArg() const override { return 0; }
    void SetMinArg(const double&) override {}
    double GetMaxArg() const override { return 0; }
    void SetMaxArg(const double&) override {}

private:
    std::vector<double> m_coefficients;
};

// Answers with fixed values that do not depend on the coefficients: GetC0 gives 0.5 even for a
// list that starts with 7. The four values differ, so a mixed-up getter shows.
class StubHPCPolynomial : public StubPolynomial, public virtual calibration::ICalibrationPolynomialHPC {
public:
    using StubPolynomial::StubPolynomial;
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<StubHPCPolynomial>(*this);
    }
    double GetC0() const override { return 0.5; }
    double GetC2() const override { return 2.5; }
    double GetMinMass() const override { return 100; }
    double GetMaxMass() const override { return 200; }
};

class StubHPC : public StubDecorator, public virtual calibration::ICalibrationTransformatorHPC {
public:
    // The polynomial is made once and has no setter here. The implicit copy used by Clone shares
    // it, while the base copy constructor clones the inner transformator.
    StubHPC(const calibration::ICalibrationTransformatorPtr& inner, std::vector<double> coefficients)
        : StubDecorator(inner), m_polynomial(boost::make_shared<StubHPCPolynomial>(std::move(coefficients))) {}
    boost::shared_ptr<calibration::ICloneable> Clone() const override { return boost::make_shared<StubHPC>(*this); }
    calibration::ICalibrationPolynomialHPCPtr GetPolynomial() const override { return m_polynomial; }
    bool IsHPCActive() const override { return m_active; }
    // Changes the flag alone; RawToMass gives the inner result whether the correction is active or
    // not.
    void SetHPCActive(const bool& active) override { m_active = active; }

private:
    calibration::ICalibrationPolynomialHPCPtr m_polynomial;
    bool m_active = true;
};

class StubRawBounds : public StubDecorator, public virtual calibration::ICalibrationTransformatorRawBoundsChecker {
public:
    // The limits are stored as given, with no check that lo is below hi, and they are only
    // reported: with 100 and 200, RawToMass(50) still goes to the inner transformator unclamped.
    StubRawBounds(const calibration::ICalibrationTransformatorPtr& inner, double lo, double hi)
        : StubDecorator(inner), m_lo(lo), m_hi(hi) {}
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<StubRawBounds>(*this);
    }
    double GetMinRaw() const override { return m_lo; }
    void SetMinRaw(const double& v) override { m_lo = v; }
    double GetMaxRaw() const override { return m_hi; }
    void SetMaxRaw(const double& v) override { m_hi = v; }

private:
    double m_lo, m_hi;
};

// Keeps its limits apart from those of StubRawBounds, so one chain can hold both and a walk must
// tell them apart by interface, not by value.
class StubIndexBounds : public StubDecorator, public virtual calibration::ICalibrationTransformatorIndexBoundsChecker {
public:
    StubIndexBounds(const calibration::ICalibrationTransformatorPtr& inner, double lo, double hi)
        : StubDecorator(inner), m_lo(lo), m_hi(hi) {}
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<StubIndexBounds>(*this);
    }
    double GetMinIndex() const override { return m_lo; }
    void SetMinIndex(const double& v) override { m_lo = v; }
    double GetMaxIndex() const override { return m_hi; }
    void SetMaxIndex(const double& v) override { m_hi = v; }

private:
    double m_lo, m_hi;
};

}} // namespace mivo::test
