// What the time-of-flight models share on top of the transformator template:
// the family's serialization identity (text prefix, legacy block and its type
// id), the flight-time polynomial in the square root of the shifted mass that
// bounds their mass ranges, and setters that refuse constants without changing
// the model.
//
// A model derives from TimeOfFlightTransformator<Model, RM, TOF1Family or
// TOF2Family>, adds its constructors (which set its degree), its ClassName and
// its monotonicMassRange; usableMassRange defaults to monotonicMassRange of the
// mass.
#pragma once

#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/ICalibrationConstantsPhysicalTOF.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"
#include "calibration-core/transformation/MonotonicRange.h"
#include "calibration-core/transformation/TOFCalibrationBlobWriters.h"
#include "calibration-core/transformation/Transformator.h"
#include "calibration-core/transformation/tof/TOFModelSerialization.h"

#include <vigra/polynomial.hxx>

#include <utility>

namespace mivo { namespace calibration { namespace Transformation {

// The flight time t = c[0] + c[1] s + c[2] s^2 + c[3] s^3 in s = sqrt(m + dm),
// c[1] the square root of the computation c1 (NaN for a negative stored c1).
struct FlightTimePolynomial {
    double c[4];
    double dm;

    // The polynomial of the given order (1 to 3), epsilon 1e-14.
    vigra::Polynomial<double> ofOrder(unsigned order) const;
};

struct TOF1Family {
    typedef ICalibrationConstantsFunctionalTOF1 FunctionalConstantsInterface;
    static const char* prefix() { return "V3.0CTOFCalibrationConstants"; }
    static unsigned short blobTypeId(TOFBlockKind kind) { return tofBlobTypeId(kind); }
    static void writeBlob(const ICalibrationTransformatorConstPtr& t, std::vector<unsigned char>& blob) {
        writeTOFCalibrationBlob(t, blob);
    }
    // Functional constants that are not TOF1 raise std::invalid_argument; dm is 0.
    static FlightTimePolynomial flightTime(const ICalibrationConstantsFunctionalPtr& functional);
};

struct TOF2Family {
    typedef ICalibrationConstantsFunctionalTOF2 FunctionalConstantsInterface;
    static const char* prefix() { return "V1.0CTOF2CalibrationConstants"; }
    static unsigned short blobTypeId(TOFBlockKind kind) { return tof2BlobTypeId(kind); }
    static void writeBlob(const ICalibrationTransformatorConstPtr& t, std::vector<unsigned char>& blob) {
        writeTOF2CalibrationBlob(t, blob);
    }
    // Functional constants that are not TOF2 raise std::invalid_argument.
    static FlightTimePolynomial flightTime(const ICalibrationConstantsFunctionalPtr& functional);
};

template <class Model, class RM, class Family>
class TimeOfFlightTransformator : public Transformator<Model, RM, RILinear, ConstantsSettingNoAction>,
                                  public TransformatorFunctionalDegree {
public:
    typedef Transformator<Model, RM, RILinear, ConstantsSettingNoAction> Base;
    typedef typename Family::FunctionalConstantsInterface FunctionalConstantsInterface;
    typedef ICalibrationConstantsPhysicalTOF PhysicalConstantsInterface;

    // Both refuse constants their policy cannot use before anything is stored,
    // so a refused call leaves constants and coefficients as they were.
    // The coefficients are derived on a copy of the policy, which then takes their place.
    void AdoptFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) override {
        if (!constants)
            return;
        RM derived(this->m_rawMass);
        derived.UpdateFunctionalConstants(constants);
        this->storeFunctional(constants, derived);
    }
    void AdoptPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) override {
        if (!constants)
            return;
        RILinear derived(this->m_rawIndex);
        derived.UpdatePhysicalConstants(constants);
        this->storePhysical(constants, derived);
    }

    // The second argument takes no part in the time-of-flight ranges.
    std::pair<double, double> usableMassRange(double mass, double /*maxError*/) const override {
        return this->monotonicMassRange(mass);
    }

    unsigned short GetBlobTypeId() const override { return Family::blobTypeId(tofBlockKindOf(*this)); }
    std::string GetSerializationPrefix() const override { return Family::prefix(); }
    void SerializeToBlob(std::vector<unsigned char>& blob) const override {
        Family::writeBlob(this->shared_from_this(), blob);
    }
    void SerializeToString(std::string& text) const override {
        SerializeTransformatorTemplate(this->shared_from_this(), text);
    }

protected:
    TimeOfFlightTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                              const ICalibrationConstantsPhysicalPtr& physical, std::int64_t degree)
        : Base(functional, physical), TransformatorFunctionalDegree(degree) {}
    TimeOfFlightTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                              const ICalibrationConstantsPhysicalPtr& physical, std::int64_t degree, KeepConstants)
        : Base(functional, physical, KeepConstants()), TransformatorFunctionalDegree(degree) {}
    // The copy shares the source's constants and mode info (changes replace them on
    // either side) and takes its coefficients over.
    TimeOfFlightTransformator(const TimeOfFlightTransformator& other, std::int64_t degree)
        : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
          Base(other, typename Base::SharedConstants()), TransformatorFunctionalDegree(degree) {}

    // The flight-time polynomial of a fresh copy of the functional constants.
    FlightTimePolynomial flightTime() const { return Family::flightTime(this->GetFunctionalConstants()); }

    // The m/z interval around mass in which the flight-time polynomial of the
    // given order increases strictly, its lower end at -dm at the lowest;
    // narrowed, its ends are pulled in to where both conversions work.
    std::pair<double, double> flightTimeMonotonicRange(double mass, unsigned order, bool narrowed) const {
        const FlightTimePolynomial time = flightTime();
        const std::pair<double, double> range = monotonicPolyShiftedSqrtRange(time.ofOrder(order), mass, time.dm);
        return narrowed ? narrowToConvertibleRange(*this, range) : range;
    }
};

}}} // namespace mivo::calibration::Transformation
