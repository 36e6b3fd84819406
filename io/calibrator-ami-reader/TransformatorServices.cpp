// The calibration model core behind the reader's services. Blobs go to the factory
// serialization; the text reader, the factory's model choice and the compensator are
// not linked into this library yet, so those three refuse with a plain error.
#include "io/calibrator-ami-reader/TransformatorServices.h"

#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace io {

namespace {

class CalibrationCoreServices : public TransformatorServices {
public:
    TransformatorPtr fromBlob(const std::vector<unsigned char>& blob) const override {
        return serialization_->DeserializeFromBlob(blob);
    }

    TransformatorPtr fromText(const std::string&) const override {
        MIVO_THROW(std::runtime_error("no reader of transformator texts is built"));
    }

    TransformatorPtr fromConstants(const mivo::calibration::ICalibrationConstantsFunctionalPtr&,
                                   const mivo::calibration::ICalibrationConstantsPhysicalPtr&) const override {
        MIVO_THROW(std::runtime_error("CalibrationTransformatorFactory::createTransformator: invalid transformator: "
                                      "type unknown"));
    }

    Compensation compensationTo(const TransformatorPtr&) const override {
        return [](const TransformatorPtr&) -> TransformatorPtr {
            MIVO_THROW(std::runtime_error("no temperature compensator is built"));
        };
    }

private:
    // Read-only once made, so one serializer serves every reader and thread.
    const mivo::calibration::ICalibrationTransformatorFactorySerializationPtr serialization_{
        new mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization()};
};

} // namespace

TransformatorServicesPtr calibrationCoreServices() {
    static const TransformatorServicesPtr services(new CalibrationCoreServices());
    return services;
}

}} // namespace mivo::io
