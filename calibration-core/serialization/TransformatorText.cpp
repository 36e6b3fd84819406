// The text form of transformators: its writer, and the reader of the header
// and the HPC block up to the data section. Every field is checked as it is
// read, so a damaged text raises an error instead of giving zeros.
#include "calibration-core/serialization/TransformatorText.h"

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/serialization/NumberText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/ICalibrationTransformatorDecorator.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/utilities/ICalibrationUtilities.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

const char* const kEmptyHPCBlock =
    " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";
const char* const kSerializer = "mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization::";
const char* const kHPCReader =
    "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: Hpc Deserialization "
    "failed: ";

// (int)(value + 0.5), saturated where the sum leaves the int range or is not a number.
int roundedIndex(double value) {
    const double shifted = value + 0.5;
    if (!(shifted > -2147483649.0))
        return shifted != shifted ? 0 : std::numeric_limits<int>::min();
    if (!(shifted < 2147483648.0))
        return std::numeric_limits<int>::max();
    return static_cast<int>(shifted);
}

[[noreturn]] void headerError() {
    MIVO_THROW(std::runtime_error(std::string(kSerializer) + "DeserializeFromString: Error in serialization string."));
}

int readHeaderInt(std::istringstream& is) {
    int value = 0;
    if (!readIntToken(is, value))
        headerError();
    return value;
}

struct HPCBlock {
    bool hasPolynomial = false;
    bool active = false;
    std::vector<double> coefficients;
    double c0 = 0.0, c2 = 0.0, minMass = 0.0, maxMass = 0.0;
};

// A field that does not read leaves nothing for the end token, as a failed stream would.
[[noreturn]] void hpcSuffixError(const std::string& token) {
    MIVO_THROW(
        std::runtime_error(std::string(kHPCReader) + "suffix ID. Expected 'endCHPCData', but read '" + token + "'."));
}

HPCBlock readHPCBlock(std::istringstream& is) {
    HPCBlock block;
    std::string token;
    is >> token;
    if (token != "V1.0CHPCData")
        MIVO_THROW(std::runtime_error(std::string(kHPCReader) +
                                      "wrong version number. Should be 'V1.0CHPCData', but is " + token));
    std::string label;
    int order = 0;
    if (!(is >> label) || !readIntToken(is, order) || !(is >> label))
        hpcSuffixError("");
    try {
        DeserializeVector(block.coefficients, is);
    } catch (const std::runtime_error&) {
        hpcSuffixError("");
    }
    double* const values[] = {&block.c2, &block.c0, &block.minMass, &block.maxMass};
    for (double* value : values)
        if (!(is >> label) || !readDoubleToken(is, *value))
            hpcSuffixError("");
    int use = 0;
    if (!(is >> label) || !readIntToken(is, use) || (use != 0 && use != 1))
        hpcSuffixError("");
    block.active = use == 1;
    std::string end;
    is >> end;
    if (end != "endCHPCData")
        hpcSuffixError(end);
    block.hasPolynomial = order != 0;
    return block;
}

} // namespace

void SerializeTransformatorTemplate(const ICalibrationTransformatorConstPtr& transformator, std::string& text) {
    ICalibrationTransformatorPtr current = boost::const_pointer_cast<ICalibrationTransformator>(transformator);
    std::ostringstream os;
    os << "V3.0CCalibrator " << current->GetCalibrationStrategy() << " 1 " << roundedIndex(current->GetIndexOffset())
       << ' ';
    if (const auto checker = boost::dynamic_pointer_cast<ICalibrationTransformatorIndexBoundsChecker>(current))
        os << 1 << ' ' << roundedIndex(checker->GetMinIndex()) << ' ' << roundedIndex(checker->GetMaxIndex()) << ' ';
    else
        os << 0 << ' ' << std::numeric_limits<int>::min() << ' ' << std::numeric_limits<int>::max() << ' ';
    const ICalibrationUtilitiesPtr utilities = createCalibrationUtilities();
    if (!utilities->HasHPC(current)) {
        os << kEmptyHPCBlock;
    } else {
        const ICalibrationTransformatorHPCPtr hpc = utilities->FindHPC(current);
        const ICalibrationPolynomialHPCPtr polynomial = hpc->GetPolynomial();
        const std::vector<double> coefficients = polynomial->GetCoefficients();
        os << " V1.0CHPCData ";
        os.precision(18);
        os << " Order " << static_cast<std::uint64_t>(coefficients.size() - 1) << " vCoeff ";
        SerializeVector(coefficients, os);
        os << " c2 " << polynomial->GetC2() << " c0 " << polynomial->GetC0() << " minMass " << polynomial->GetMinMass()
           << " maxMass " << polynomial->GetMaxMass() << " bUse " << (hpc->IsHPCActive() ? 1 : 0) << " endCHPCData ";
        current = hpc->GetDecoratedTransformator();
    }
    const auto face = boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(current);
    if (!face)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializeTransformatorTemplate( ICalibrationTransformatorPtr "
            "transformer, std::string & s )\nTransformer does not offer serialization interface."));
    std::string data;
    face->SerializeDataToString(data);
    os << data;
    text = os.str();
}

void SerializePraefixAndConstants(ICalibrationTransformatorPtr transformator, std::ostringstream& os) {
    const auto face = boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(transformator);
    if (!face)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializePraefixAndConstants(ICalibrationTransformatorPtr "
            "transformer, std::ostringstream &  os):\n" +
            std::string(12, '\t') + "transformator does not offer ICalibrationSerializationTransformatorsPtr"));
    os << face->GetSerializationPrefix() << ' ';
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(transformator->GetPhysicalConstants());
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(transformator->GetFunctionalConstants());
    if (!physical || !functional)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::Transformation::SerializePraefixAndConstants( "
            "mivo::calibration::ICalibrationTransformatorPtr transformer, std::ostringstream &  os ):\n" +
            std::string(12, '\t') + "transformator does not hold valid physical and functional constants"));
    std::string text;
    physical->Serialize(text);
    functional->Serialize(text);
    os << text;
}

void CalibrationTransformatorFactorySerialization::SerializeToString(ICalibrationTransformatorPtr transformator,
                                                                     std::string& text) const {
    const auto face = boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(transformator);
    if (!face)
        MIVO_THROW(std::invalid_argument(std::string(kSerializer) +
                                         "SerializeToString(ICalibrationTransformatorPtr transformer, std::string& "
                                         "str): transformer is not of type ICalibrationSerializationTransformators"));
    face->SerializeToString(text);
}

int CalibrationTransformatorFactorySerialization::GetStringVersionNumberOfStringPrefix(const std::string& token) const {
    if (token == "V1.0CCalibrator")
        return 1;
    if (token == "V2.0CCalibrator")
        return 2;
    if (token == "V3.0CCalibrator")
        return 3;
    MIVO_THROW(std::runtime_error(std::string(kSerializer) +
                                  "GetStringVersionNumberOfStringPrefix: Version id not supported."));
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromString(const std::string& text) const {
    std::istringstream is(text);
    std::string token;
    is >> token;
    const int version = GetStringVersionNumberOfStringPrefix(token);
    const int strategy = readHeaderInt(is);
    const int marker = readHeaderInt(is);
    if (marker != 1 && marker != 100 && marker != 109)
        headerError();
    int indexOffset = 0;
    bool bounded = false;
    int first = 0;
    int last = 0;
    if (version >= 2) {
        indexOffset = readHeaderInt(is);
        bounded = readHeaderInt(is) == 1;
        first = readHeaderInt(is);
        last = readHeaderInt(is);
    }
    HPCBlock hpc;
    if (version == 3)
        hpc = readHPCBlock(is);
    // The checker is made before the data section, as the text's order has it.
    const ICalibrationTransformatorPtr checker =
        bounded ? createIndexBoundsChecker(static_cast<double>(first), static_cast<double>(last))
                : ICalibrationTransformatorPtr();
    ICalibrationTransformatorPtr result = DeserializeFromString(is, strategy);
    if (hpc.hasPolynomial)
        result = createHPCDecorator(result, hpc.coefficients, hpc.c0, hpc.c2, hpc.minMass, hpc.maxMass, hpc.active);
    result->SetIndexOffset(static_cast<double>(indexOffset));
    if (checker) {
        boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(checker)->SetDecoratedTransformator(result);
        return checker;
    }
    return result;
}

}}} // namespace mivo::calibration::Transformation
