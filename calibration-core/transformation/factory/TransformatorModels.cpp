// The factory's one point of contact with the model and decorator classes:
// each model or decorator the factory can choose is constructed here.
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"

#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// The TOF2 models take their family's constants interfaces; the factory has checked both.
template <class Model>
ICalibrationTransformatorPtr tof2Model(const ICalibrationConstantsFunctionalPtr& functional,
                                       const ICalibrationConstantsPhysicalPtr& physical) {
    return boost::make_shared<Model>(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional),
                                     boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(physical));
}

} // namespace

ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createModel(TransformatorModel model,
                                             const ICalibrationConstantsFunctionalPtr& functional,
                                             const ICalibrationConstantsPhysicalPtr& physical) const {
    switch (model) {
    case TransformatorModel::TOFLinear:
        return boost::make_shared<CalibrationTransformatorTOFLinear>(functional, physical);
    case TransformatorModel::TOFQuadratic:
        return boost::make_shared<CalibrationTransformatorTOFQuadratic>(functional, physical);
    case TransformatorModel::TOF2Linear: return tof2Model<CalibrationTransformatorTOF2Linear>(functional, physical);
    case TransformatorModel::TOF2Quadratic:
        return tof2Model<CalibrationTransformatorTOF2Quadratic>(functional, physical);
    case TransformatorModel::TOF2Cubic: return tof2Model<CalibrationTransformatorTOF2Cubic>(functional, physical);
    default:
        // A model whose class is not part of this build yet.
        MIVO_THROW(std::logic_error(std::string("CalibrationTransformatorFactory: the model ") +
                                    transformatorModelName(model) + " is not available in this build."));
    }
}

ICalibrationTransformatorPtr CalibrationTransformatorFactory::createDecorator(TransformatorDecorator decorator,
                                                                              const ICalibrationTransformatorPtr&,
                                                                              const ICalibrationPolynomialPtr&) const {
    MIVO_THROW(std::logic_error(
        std::string("CalibrationTransformatorFactory: the decorator ") +
        (decorator == TransformatorDecorator::HPC ? "CalibrationTransformatorHPC" : "CalibrationTransformatorPSD") +
        " is not available in this build."));
}

}}} // namespace mivo::calibration::Transformation
