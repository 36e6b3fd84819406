// Header, HPC block and data part of the transformator text.
#include "calibration-core/serialization/TransformatorText.h"

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/policies/IndexRounding.h"
#include "calibration-core/transformation/decorators/DecoratorChain.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <climits>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

void SerializeTransformatorTemplate(ICalibrationTransformatorConstPtr transformator, std::string& text) {
    if (!transformator)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializeTransformatorTemplate( ICalibrationTransformatorPtr "
            "transformer, std::string & s )\nTransformer does not offer serialization interface."));
    std::ostringstream os;
    os << "V3.0CCalibrator " << transformator->GetCalibrationStrategy() << " 1 "
       << roundToIndex(transformator->GetIndexOffset()) << " ";
    // An index checker anywhere in the chain carries its bounds in the header.
    const ICalibrationTransformatorIndexBoundsCheckerPtr checker =
        FindInChain<ICalibrationTransformatorIndexBoundsChecker>(transformator);
    if (checker)
        os << 1 << " " << roundToIndex(checker->GetMinIndex()) << " " << roundToIndex(checker->GetMaxIndex()) << " ";
    else
        os << 0 << " " << INT_MIN << " " << INT_MAX << " ";

    ICalibrationTransformatorConstPtr data = transformator;
    const ICalibrationTransformatorHPCPtr hpc = FindHPC(transformator);
    const ICalibrationPolynomialHPCPtr polynomial = hpc ? hpc->GetPolynomial() : ICalibrationPolynomialHPCPtr();
    if (polynomial) {
        WriteHPCBlock(*polynomial, hpc->IsHPCActive(), os);
        data = hpc->GetDecoratedTransformator();
    } else {
        WriteEmptyHPCBlock(os);
        if (hpc)
            data = hpc->GetDecoratedTransformator();
    }

    const boost::shared_ptr<const ICalibrationSerializationTransformators> face =
        boost::dynamic_pointer_cast<const ICalibrationSerializationTransformators>(data);
    if (!face)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializeTransformatorTemplate( ICalibrationTransformatorPtr "
            "transformer, std::string & s )\nTransformer does not offer serialization interface."));
    std::string dataText;
    face->SerializeDataToString(dataText);
    os << dataText;
    text = os.str();
}

void SerializePraefixAndConstants(ICalibrationTransformatorPtr transformator, std::ostringstream& os) {
    const boost::shared_ptr<const ICalibrationSerializationTransformators> face =
        boost::dynamic_pointer_cast<const ICalibrationSerializationTransformators>(transformator);
    if (!face)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializePraefixAndConstants(ICalibrationTransformatorPtr "
            "transformer, std::ostringstream &  os):\n\t\t\t\t\t\t\t\t\t\t\t\ttransformator does not offer "
            "ICalibrationSerializationTransformatorsPtr"));
    os << face->GetSerializationPrefix() << " ";
    const ICalibrationSerializationConstantsPtr physical =
        boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(transformator->GetPhysicalConstants());
    const ICalibrationSerializationConstantsPtr functional =
        boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(transformator->GetFunctionalConstants());
    if (!physical || !functional)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializePraefixAndConstants( "
            "mivo::calibration::ICalibrationTransformatorPtr transformer, std::ostringstream &  os "
            "):\n\t\t\t\t\t\t\t\t\t\t\t\ttransformator does not hold valid physical and functional constants"));
    std::string constantsText;
    physical->Serialize(constantsText);
    functional->Serialize(constantsText);
    os << constantsText;
}

}}} // namespace mivo::calibration::Transformation
