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
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/policies/IndexRounding.h"
#include "calibration-core/utilities/ICalibrationUtilities.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Turns a transformator chain into one line of blank-separated tokens and builds the chain back
// from it. The writer puts a V3.0 header first, then an HPC block that is present even without a
// correction, then the data section of the innermost part it reaches. The reader takes the version
// from the first token and uses it to decide which header fields follow. It then hands the same
// stream on for the data section, so each field must be consumed exactly once and in the written
// order. Only afterwards does it wrap the model, first with HPC and then with the index checker.
const char* const kSerializer = "mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization::";
const char* const kHPCReader =
    "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: Hpc Deserialization "
    "failed: ";

// One message serves all header fields, so the error does not tell which of them failed.
[[noreturn]] void headerError() {
    MIVO_THROW(std::runtime_error(std::string(kSerializer) + "DeserializeFromString: Error in serialization string."));
}

// A missing token and one that is not an int both end in headerError, so callers get a value that
// was really in the text.
int readHeaderInt(std::istringstream& is) {
    int value = 0;
    if (!readIntToken(is, value))
        headerError();
    return value;
}

// The defaults describe a text without a correction; versions 1 and 2 keep them because they have
// no such block.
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

// Reads tokens in a fixed order: version, label and order, label and coefficient vector, four
// label and number pairs, label and use flag, end tag. Labels must be present, but their wording
// is not compared.
HPCBlock readHPCBlock(std::istringstream& is) {
    HPCBlock block;
    std::string token;
    is >> token;
    if (token != "V1.0CHPCData")
        MIVO_THROW(std::runtime_error(std::string(kHPCReader) +
                                      "wrong version number. Should be 'V1.0CHPCData', but is " + token));
    // The order is not used: the coefficient vector decides. It is an int, or
    // 2^64 - 1 as the polynomial's own text writes it for no coefficients.
    std::string label;
    // The order is taken as a string first because 18446744073709551615 does not fit an int and
    // would fail a plain int read.
    std::string orderToken;
    int order = 0;
    if (!(is >> label) || !(is >> orderToken) ||
        !(parseIntToken(orderToken, order) || orderToken == "18446744073709551615") || !(is >> label))
        hpcSuffixError("");
    // The vector reader's own error is replaced here, so a damaged vector is reported in the same
    // way as the other damaged fields of the block.
    try {
        DeserializeVector(block.coefficients, is);
    } catch (const std::runtime_error&) {
        hpcSuffixError("");
    }
    // The text has c2 before c0, unlike the struct and the arguments of createHPCDecorator. The
    // numbers 3, 1, 500, 4000 therefore give c2 = 3, c0 = 1, minMass = 500 and maxMass = 4000.
    double* const values[] = {&block.c2, &block.c0, &block.minMass, &block.maxMass};
    for (double* value : values)
        if (!(is >> label) || !readDoubleToken(is, *value))
            hpcSuffixError("");
    // The use flag is strict: 0 gives inactive, 1 active, and a 2 is refused.
    int use = 0;
    if (!(is >> label) || !readIntToken(is, use) || (use != 0 && use != 1))
        hpcSuffixError("");
    block.active = use == 1;
    // The end tag proves that the block was consumed in step; otherwise the data section would
    // start at the wrong token. At the end of the text the string stays empty and the check fails.
    std::string end;
    is >> end;
    if (end != "endCHPCData")
        hpcSuffixError(end);
    // So a polynomial of one coefficient (order 0) is kept.
    block.hasPolynomial = !block.coefficients.empty();
    return block;
}

} // namespace

// The transformator must not be null. The result is collected in a local stream and assigned last,
// so text keeps its old content if a step throws.
void SerializeTransformatorTemplate(const ICalibrationTransformatorConstPtr& transformator, std::string& text) {
    // A non-const pointer is needed because current later moves on to the transformator inside the
    // HPC decorator.
    ICalibrationTransformatorPtr current = boost::const_pointer_cast<ICalibrationTransformator>(transformator);
    std::ostringstream os;
    // The 1 after the strategy is one of the markers DeserializeFromString accepts. Offset and
    // bounds are rounded to whole indices because the reader takes them as ints, so a fraction is
    // not kept.
    os << "V3.0CCalibrator " << current->GetCalibrationStrategy() << " 1 " << roundToIndex(current->GetIndexOffset())
       << ' ';
    const ICalibrationUtilitiesPtr utilities = createCalibrationUtilities();
    // An index checker anywhere in the chain carries its bounds in the header.
    if (const auto checker = utilities->FindIndexBoundsChecker(current))
        os << 1 << ' ' << roundToIndex(checker->GetMinIndex()) << ' ' << roundToIndex(checker->GetMaxIndex()) << ' ';
    else
        os << 0 << ' ' << std::numeric_limits<int>::min() << ' ' << std::numeric_limits<int>::max() << ' ';
    // The HPC values go into their own block, so the data section must come from the decorated
    // transformator. Without HPC, current stays the outermost object, which must then offer the
    // serialization interface itself.
    if (const ICalibrationTransformatorHPCPtr hpc = utilities->FindHPC(current)) {
        WriteHPCBlock(*hpc->GetPolynomial(), hpc->IsHPCActive(), os);
        current = hpc->GetDecoratedTransformator();
    } else {
        // A V3.0 reader expects the block in every text, so an empty one holds its place.
        WriteEmptyHPCBlock(os);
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

// Writes straight into the caller's stream: the prefix goes out before the constants are checked,
// the constants' texts only when both are valid.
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
    // Both constants write into the same string, so Serialize has to append; a version that
    // replaced its argument would lose the physical text.
    std::string text;
    physical->Serialize(text);
    functional->Serialize(text);
    os << text;
}

// Only checks for the interface and delegates; a null pointer fails the cast too and raises the
// same std::invalid_argument.
void CalibrationTransformatorFactorySerialization::SerializeToString(ICalibrationTransformatorPtr transformator,
                                                                     std::string& text) const {
    const auto face = boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(transformator);
    if (!face)
        MIVO_THROW(std::invalid_argument(std::string(kSerializer) +
                                         "SerializeToString(ICalibrationTransformatorPtr transformer, std::string& "
                                         "str): transformer is not of type ICalibrationSerializationTransformators"));
    face->SerializeToString(text);
}

// The whole token must match, so an empty text, which yields an empty token, is refused as well.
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

// For example "V3.0CCalibrator 2 1 5 1 0 100" followed by block and data means strategy 2, marker
// 1, index offset 5 and a checker for 0 to 100. A version 1 text goes from the marker straight to
// the data section and gets offset 0 and no checker.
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
        // A flag other than 1 means unbounded. Both bounds are still read then, because the writer
        // fills their places with the int limits.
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
    // This overload continues on the same stream, which now stands at the first token of the data
    // section.
    ICalibrationTransformatorPtr result = DeserializeFromString(is, strategy);
    // Without coefficients the rest of the block, including the active flag, is dropped and the
    // model stays unwrapped.
    if (hpc.hasPolynomial)
        result = createHPCDecorator(result, hpc.coefficients, hpc.c0, hpc.c2, hpc.minMass, hpc.maxMass, hpc.active);
    // The offset is set on the HPC decorator if there is one, otherwise on the model, and before
    // the checker is put around it.
    result->SetIndexOffset(static_cast<double>(indexOffset));
    if (checker) {
        // The checker becomes the outermost object, so callers reach the model only through its
        // bounds.
        boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(checker)->SetDecoratedTransformator(result);
        return checker;
    }
    return result;
}

}}} // namespace mivo::calibration::Transformation
