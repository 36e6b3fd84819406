// Where the blob and text readers meet the decorators they can carry: the
// high-precision correction (HPC record of a blob, HPC block of a text) and the
// index-bounds checker of a text header.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Transformation {

// Wraps a transformator, or prepares a wrapper for one, from data the readers have already
// reached. The blob route takes its correction from a record at the cursor, while the text route
// passes the coefficients and limits in as plain values. The bounds checker is built on its own,
// so whoever asks for it has to attach the model.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::decorateWithHPCRecord(ReadAccess& access,
                                                                    const ICalibrationTransformatorPtr& transformator) {
    wyrlegacy::CALIBRATION::HPCCalibrationBlock record;
    wyrlegacy::CALIBRATION::ReadBlock(access, record);
    const ICalibrationTransformatorPtr decorator =
        CCOConversionUtil::MapZOR2CCO(record, ICalibrationTransformatorFactoryPtr());
    // The record is mapped without any model, so the transformator it corrects is set in a second
    // step, before the result leaves.
    boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(decorator)->SetDecoratedTransformator(transformator);
    return decorator;
}

ICalibrationTransformatorPtr CalibrationTransformatorFactorySerialization::createHPCDecorator(
    const ICalibrationTransformatorPtr& transformator, const std::vector<double>& coefficients, double c0, double c2,
    double minMass, double maxMass, bool active) {
    const auto decorator = boost::make_shared<CalibrationTransformatorHPC>(
        transformator, boost::make_shared<CalibrationPolynomialHPC>(coefficients, c0, c2, minMass, maxMass));
    // The flag is set apart from the polynomial, so an inactive correction still carries its
    // coefficients and mass limits.
    decorator->SetHPCActive(active);
    return decorator;
}

ICalibrationTransformatorPtr CalibrationTransformatorFactorySerialization::createIndexBoundsChecker(double first,
                                                                                                   double last) {
    const ICalibrationTransformatorIndexBoundsCheckerPtr checker = createDefaultIndexBoundsChecker();
    checker->SetMinIndex(first);
    checker->SetMaxIndex(last);
    // The cast moves from the checker interface to the transformator interface of the same object,
    // and both pointers share its ownership.
    return boost::dynamic_pointer_cast<ICalibrationTransformator>(checker);
}

}}} // namespace mivo::calibration::Transformation
