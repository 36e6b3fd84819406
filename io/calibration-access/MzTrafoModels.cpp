// The library's calibration models behind the calibration database reader.
#include "io/calibration-access/MzTrafoModels.h"

#include "calibration-core/transformation/temperature_compensation.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration {

namespace mc = mivo::calibration;

MzTrafoModels::~MzTrafoModels() = default;

namespace {

[[noreturn]] void notBuilt(const char* model) {
    MIVO_THROW(std::runtime_error(std::string("No calibration model ") + model + " in this build"));
}

class StandardMzTrafoModels : public MzTrafoModels {
public:
    ICalibrationTransformatorPtr tofQuadratic(const mc::ICalibrationConstantsFunctionalTOF1Ptr& functional,
                                              const mc::ICalibrationConstantsPhysicalTOFPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorTOFQuadratic>(functional, physical);
    }
    ICalibrationTransformatorPtr tof2Cubic(const mc::ICalibrationConstantsFunctionalTOF2Ptr& functional,
                                           const mc::ICalibrationConstantsPhysicalTOFPtr& physical) const override {
        return boost::make_shared<mc::Transformation::CalibrationTransformatorTOF2Cubic>(functional, physical);
    }
    ICalibrationTransformatorPtr vindrelLinear(const mc::ICalibrationConstantsFunctionalVindrelPtr&,
                                               const mc::ICalibrationConstantsPhysicalVindrelPtr&) const override {
        notBuilt("ion-trap linear");
    }
    ICalibrationTransformatorPtr vindrelQuadratic(const mc::ICalibrationConstantsFunctionalVindrelPtr&,
                                                  const mc::ICalibrationConstantsPhysicalVindrelPtr&) const override {
        notBuilt("ion-trap quadratic");
    }
    ICalibrationTransformatorPtr ftms04(const mc::ICalibrationConstantsFunctionalFTMS04Ptr&,
                                        const mc::ICalibrationConstantsPhysicalFTMSPtr&) const override {
        notBuilt("FTMS04");
    }
    ICalibrationTransformatorPtr ftms15(const mc::ICalibrationConstantsFunctionalFTMS1356Ptr&,
                                        const mc::ICalibrationConstantsPhysicalFTMSPtr&) const override {
        notBuilt("FTMS15");
    }
    ICalibrationTransformatorPtr hpc(const ICalibrationTransformatorPtr&, const std::vector<double>&, double, double,
                                     double, double) const override {
        notBuilt("HPC");
    }
    ICalibrationTransformatorPtr addTemperatureCompensationInfo(const ICalibrationTransformatorPtr& transformator,
                                                                const std::vector<double>& temperatures,
                                                                const std::vector<double>& correctionFactors,
                                                                mc::TemperatureCompensationMode mode) const override {
        mc::TemperatureCompensationInfo info;
        info.temperatures = temperatures;
        info.correctionFactors = correctionFactors;
        info.mode = mode;
        return mc::addTemperatureCompensationInfo(transformator, info);
    }
    ICalibrationTransformatorPtr compensate(const ICalibrationTransformatorPtr& reference,
                                            const std::vector<double>& correctionFactors,
                                            const std::vector<double>& referenceTemperatures,
                                            const ICalibrationTransformatorPtr& measured) const override {
        const mc::ICalibrationTemperatureCompensatorPtr compensator(
            new mc::TemperatureCompensation::CalibrationTemperatureCompensator());
        compensator->SetReferenceTransformator(reference);
        compensator->SetCorrectionFactors(correctionFactors);
        compensator->SetReferenceTemperatures(referenceTemperatures);
        return compensator->Compensate(measured);
    }
};

} // namespace

const MzTrafoModels& standardMzTrafoModels() {
    static const StandardMzTrafoModels models;
    return models;
}

}}} // namespace mivo::io::calibration
