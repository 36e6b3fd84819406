// The calibration model core behind the reader's services: the factory serialization
// for blobs and texts, the transformator factory for constants, and a default
// temperature compensator that is copied for every compensation and never changed.
#include "io/calibrator-ami-reader/TransformatorServices.h"

#include "calibration-core/Clone.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/temperature_compensation.h"

namespace mivo { namespace io {

namespace {

namespace cal = mivo::calibration;

class CalibrationCoreServices : public TransformatorServices {
public:
    TransformatorPtr fromBlob(const std::vector<unsigned char>& blob) const override {
        return serialization_->DeserializeFromBlob(blob);
    }

    TransformatorPtr fromText(const std::string& text) const override {
        return serialization_->DeserializeFromString(text);
    }

    TransformatorPtr fromConstants(const cal::ICalibrationConstantsFunctionalPtr& functional,
                                   const cal::ICalibrationConstantsPhysicalPtr& physical) const override {
        return cal::Transformation::CalibrationTransformatorFactory().createTransformator(functional, physical);
    }

    Compensation compensationTo(const TransformatorPtr& reference) const override {
        const cal::ICalibrationTemperatureCompensatorPtr compensator =
            cal::Clone<cal::ICalibrationTemperatureCompensator>(defaultCompensator_);
        compensator->SetReference(reference);
        return [compensator](const TransformatorPtr& measured) { return compensator->Compensate(measured); };
    }

private:
    // Both are only read once made, so one of each serves every reader and thread.
    const cal::ICalibrationTransformatorFactorySerializationPtr serialization_{
        new cal::Transformation::CalibrationTransformatorFactorySerialization()};
    const cal::ICalibrationTemperatureCompensatorPtr defaultCompensator_{
        new cal::TemperatureCompensation::CalibrationTemperatureCompensator()};
};

} // namespace

TransformatorServicesPtr calibrationCoreServices() {
    static const TransformatorServicesPtr services(new CalibrationCoreServices());
    return services;
}

}} // namespace mivo::io
