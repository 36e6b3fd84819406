// The library's calibration models behind the calibration database reader.
#include "io/calibration-access/MzTrafoModels.h"

#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace io { namespace calibration {

namespace mc = mivo::calibration;

// The destructor is the one virtual member that is neither pure nor inline. Compilers that follow
// the Itanium C++ ABI therefore place the class's vtable in this translation unit, so a program
// that uses the interface has to link it.
MzTrafoModels::~MzTrafoModels() = default;

namespace {

// Keeps no data members, so nothing carries over from one call to the next and one const object
// can serve all callers. Each method builds new library objects from its arguments and hands the
// result back as the interface pointer.
class StandardMzTrafoModels : public MzTrafoModels {
public:
    ICalibrationTransformatorPtr tofQuadratic(const mc::ICalibrationConstantsFunctionalTOF1Ptr& functional,
                                              const mc::ICalibrationConstantsPhysicalTOFPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorTOFQuadratic>(functional, physical);
    }
    // Takes the same physical constants type as tofQuadratic. Only the functional constants
    // differ, TOF2 here against TOF1 there, so the compiler rejects constants of the wrong kind.
    ICalibrationTransformatorPtr tof2Cubic(const mc::ICalibrationConstantsFunctionalTOF2Ptr& functional,
                                           const mc::ICalibrationConstantsPhysicalTOFPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorTOF2Cubic>(functional, physical);
    }
    ICalibrationTransformatorPtr vindrelLinear(const mc::ICalibrationConstantsFunctionalVindrelPtr& functional,
                                               const mc::ICalibrationConstantsPhysicalVindrelPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorVindrelLinear>(functional, physical);
    }
    ICalibrationTransformatorPtr vindrelQuadratic(const mc::ICalibrationConstantsFunctionalVindrelPtr& functional,
                                                  const mc::ICalibrationConstantsPhysicalVindrelPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorVindrelQuadratic>(functional, physical);
    }
    ICalibrationTransformatorPtr ftms04(const mc::ICalibrationConstantsFunctionalFTMS04Ptr& functional,
                                        const mc::ICalibrationConstantsPhysicalFTMSPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorFTMS04>(functional, physical);
    }
    // Shares the physical constants type with ftms04, but needs the functional constants of the
    // 1356 kind.
    ICalibrationTransformatorPtr ftms15(const mc::ICalibrationConstantsFunctionalFTMS1356Ptr& functional,
                                        const mc::ICalibrationConstantsPhysicalFTMSPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorFTMS15>(functional, physical);
    }
    // Built in two steps, since the wrapper takes a finished polynomial. inner is passed on as a
    // shared pointer and not copied here. The last four arguments are all plain doubles, so a
    // caller that swaps c0 with c2, or the two masses, still compiles.
    ICalibrationTransformatorPtr hpc(const ICalibrationTransformatorPtr& inner, const std::vector<double>& coefficients,
                                     double c0, double c2, double minMass, double maxMass) const override {
        const mc::ICalibrationPolynomialHPCPtr polynomial =
            boost::make_shared<mc::Transformation::CalibrationPolynomialHPC>(coefficients, c0, c2, minMass, maxMass);
        return boost::make_shared<mc::Transformation::CalibrationTransformatorHPC>(inner, polynomial);
    }
    ICalibrationTransformatorPtr addTemperatureCompensationInfo(const ICalibrationTransformatorPtr& transformator,
                                                                const std::vector<double>& temperatures,
                                                                const std::vector<double>& correctionFactors,
                                                                mc::TemperatureCompensationMode mode) const override {
        // The two lists are copied into a local structure, so the caller's vectors stay unchanged
        // and need not outlive the call.
        mc::TemperatureCompensationInfo info;
        info.temperatures = temperatures;
        info.correctionFactors = correctionFactors;
        info.mode = mode;
        // The mc:: qualifier is needed: inside this class the bare name finds the four-argument
        // member first, which hides the library's two-argument function, and the call would not
        // compile.
        return mc::addTemperatureCompensationInfo(transformator, info);
    }
    // The correction factors come before the temperatures here, while
    // addTemperatureCompensationInfo takes the temperatures first. Both are vectors of double, so
    // the compiler does not notice an exchange.
    ICalibrationTransformatorPtr compensate(const ICalibrationTransformatorPtr& reference,
                                            const std::vector<double>& correctionFactors,
                                            const std::vector<double>& referenceTemperatures,
                                            const ICalibrationTransformatorPtr& measured) const override {
        // A new compensator for each call, so that no reference or factors set for one calibration
        // can reach another. The pointer takes ownership at once, which frees the object even if a
        // setter below throws.
        const mc::ICalibrationTemperatureCompensatorPtr compensator(
            new mc::TemperatureCompensation::CalibrationTemperatureCompensator());
        compensator->SetReferenceTransformator(reference);
        compensator->SetCorrectionFactors(correctionFactors);
        compensator->SetReferenceTemperatures(referenceTemperatures);
        // Comes last because the compensator has to hold its reference, factors and temperatures
        // before it is applied.
        return compensator->Compensate(measured);
    }
};

} // namespace

// The object is made on the first call, which C++11 guarantees to happen once even with concurrent
// callers. It then lasts until static destruction, so callers may keep the reference but must not
// delete it.
const MzTrafoModels& standardMzTrafoModels() {
    static const StandardMzTrafoModels models;
    return models;
}

}}} // namespace mivo::io::calibration
