// The factory's one point of contact with the model and decorator classes:
// each model or decorator the factory can choose is constructed here.
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createModel(TransformatorModel model, const ICalibrationConstantsFunctionalPtr&,
                                             const ICalibrationConstantsPhysicalPtr&) const {
    // A model whose class is not part of this build yet.
    MIVO_THROW(std::logic_error(std::string("CalibrationTransformatorFactory: the model ") +
                                transformatorModelName(model) + " is not available in this build."));
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createDecorator(TransformatorDecorator decorator, const ICalibrationTransformatorPtr&,
                                                 const ICalibrationPolynomialPtr&) const {
    MIVO_THROW(std::logic_error(std::string("CalibrationTransformatorFactory: the decorator ") +
                                (decorator == TransformatorDecorator::HPC ? "CalibrationTransformatorHPC"
                                                                          : "CalibrationTransformatorPSD") +
                                " is not available in this build."));
}

}}} // namespace mivo::calibration::Transformation
