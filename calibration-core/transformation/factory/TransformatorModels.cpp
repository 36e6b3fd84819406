// The factory's one point of contact with the model and decorator classes:
// each model or decorator the factory can choose is constructed here.
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"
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
    // The models are constructed from the two cast pointers, so a class used here must accept the
    // TOF2 functional and TOF physical interface types rather than the general ones.
    return boost::make_shared<Model>(interfacePointerCast<ICalibrationConstantsFunctionalTOF2>(functional),
                                     interfacePointerCast<ICalibrationConstantsPhysicalTOF>(physical));
}

// The KeepConstants tag is passed as a third argument and selects a different constructor from the
// two-argument form used elsewhere in this file. The general pointers go through without a cast,
// for the TOF2 models too, so each class used here must offer a constructor taking the general
// interfaces plus the tag.
template <class Model>
ICalibrationTransformatorPtr kept(const ICalibrationConstantsFunctionalPtr& functional,
                                  const ICalibrationConstantsPhysicalPtr& physical) {
    return boost::make_shared<Model>(functional, physical, KeepConstants());
}

} // namespace

// Selection runs in two stages: a request to keep the constants first tries the tagged
// constructors, and whatever that stage does not handle goes on to the ordinary construction
// below.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createModel(TransformatorModel model,
                                             const ICalibrationConstantsFunctionalPtr& functional,
                                             const ICalibrationConstantsPhysicalPtr& physical,
                                             bool keepConstants) const {
    // The five TOF and TOF2 models have a tagged form. For the others the flag makes no
    // difference: FTMS04 with keepConstants true matches no case here, leaves this switch and is
    // built by the two-argument constructor below.
    if (keepConstants) {
        switch (model) {
        case TransformatorModel::TOFLinear: return kept<CalibrationTransformatorTOFLinear>(functional, physical);
        case TransformatorModel::TOFQuadratic: return kept<CalibrationTransformatorTOFQuadratic>(functional, physical);
        case TransformatorModel::TOF2Linear: return kept<CalibrationTransformatorTOF2Linear>(functional, physical);
        case TransformatorModel::TOF2Quadratic:
            return kept<CalibrationTransformatorTOF2Quadratic>(functional, physical);
        case TransformatorModel::TOF2Cubic: return kept<CalibrationTransformatorTOF2Cubic>(functional, physical);
        // The break leaves the inner switch and not the method, which is what lets the remaining
        // models reach the second switch.
        default: break;
        }
    }
    // Each case returns its model directly, so no case needs a break. A new model needs a case
    // here, and one in the switch above as well if it has a KeepConstants constructor.
    switch (model) {
    case TransformatorModel::TOFLinear:
        return boost::make_shared<CalibrationTransformatorTOFLinear>(functional, physical);
    case TransformatorModel::TOFQuadratic:
        return boost::make_shared<CalibrationTransformatorTOFQuadratic>(functional, physical);
    // The three TOF2 models go through tof2Model because their ordinary constructors are given the
    // family interfaces, while the TOF models above take the general pointers as they are.
    case TransformatorModel::TOF2Linear: return tof2Model<CalibrationTransformatorTOF2Linear>(functional, physical);
    case TransformatorModel::TOF2Quadratic:
        return tof2Model<CalibrationTransformatorTOF2Quadratic>(functional, physical);
    case TransformatorModel::TOF2Cubic: return tof2Model<CalibrationTransformatorTOF2Cubic>(functional, physical);
    case TransformatorModel::VindrelLinear:
        return boost::make_shared<CalibrationTransformatorVindrelLinear>(functional, physical);
    case TransformatorModel::VindrelQuadratic:
        return boost::make_shared<CalibrationTransformatorVindrelQuadratic>(functional, physical);
    // The linear model comes from a free function in the enclosing calibration namespace instead
    // of make_shared on its class.
    case TransformatorModel::Linear: return calibration::createTransformatorLinear(functional, physical);
    // Both FTMS constructors check the constants themselves: empty pointers pass, and constants of
    // another family raise std::invalid_argument, which leaves this method unchanged.
    case TransformatorModel::FTMS04: return boost::make_shared<CalibrationTransformatorFTMS04>(functional, physical);
    case TransformatorModel::FTMS15: return boost::make_shared<CalibrationTransformatorFTMS15>(functional, physical);
    default:
        // A model whose class is not part of this build yet.
        MIVO_THROW(std::logic_error(std::string("CalibrationTransformatorFactory: the model ") +
                                    transformatorModelName(model) + " is not available in this build."));
    }
}

// The HPC decorator keeps a deep copy of the transformator, the PSD decorator shares it.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createDecorator(TransformatorDecorator decorator,
                                                 const ICalibrationTransformatorPtr& transformator,
                                                 const ICalibrationPolynomialPtr& polynomial) const {
    // HPC is the one value tested, so any other decorator value ends up in the PSD branch. A
    // further decorator needs its own test before that return, or it would be built as a PSD one.
    if (decorator == TransformatorDecorator::HPC)
        return boost::make_shared<CalibrationTransformatorHPC>(
            transformator, interfacePointerCast<ICalibrationPolynomialHPC>(polynomial));
    return calibration::createTransformatorPSD(transformator,
                                               interfacePointerCast<ICalibrationPolynomialPSD>(polynomial));
}

}}} // namespace mivo::calibration::Transformation
