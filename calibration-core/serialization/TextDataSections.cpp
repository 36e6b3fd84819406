// The data sections of the transformator text, one reader per calibration
// strategy. Model families add their readers to the dispatch.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/serialization/NumberText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Turns the strategy-specific part of a calibration text into a transformator. The dispatch picks
// a reader by strategy number, and the reader first checks the section's prefix token, then reads
// the constants and builds the model from them. Two ways of reading are used: the TOF and PSD
// readers take single tokens from the stream, while the others hand the rest of the line to a pair
// of constants objects that parse it one after the other. Since the stream position is shared,
// each reader must consume its fields in the order they were written. Bad input ends in an
// exception, not in an empty result.
const char* const kTOF2Prefix = "V1.0CTOF2CalibrationConstants";
const char* const kTOF2TempCompPrefix = "V1.0CTOF2TemperatureCompensatedCalibrationConstants";

// The three versions of a prefix family: V1.0<name>, V2.0<name>, V3.0<name>.
bool isVersionedPrefix(const std::string& token, const std::string& name) {
    // The whole token has to match, so a "V4.0" prefix is refused, as is one with extra characters
    // at its end. The caller does not learn which version matched.
    return token == "V1.0" + name || token == "V2.0" + name || token == "V3.0" + name;
}

bool isTOFPrefix(const std::string& token) { return isVersionedPrefix(token, "CTOFCalibrationConstants"); }

// Called right after the prefix was extracted, so the result starts with the separator behind it.
// It is empty when nothing follows the prefix.
std::string restOfLine(std::istringstream& is) {
    std::string rest;
    std::getline(is, rest);
    return rest;
}

// The first constants object reads from the line, the second from what the first leaves.
void readConstantsPair(const std::string& line, const boost::shared_ptr<ICloneable>& first,
                       const boost::shared_ptr<ICloneable>& second) {
    // The argument order must be the order of the two groups in the text. The TOF, TOF2 and linear
    // sections pass the physical constants first, the Vindrel and FTMS sections the functional
    // ones; swapping them would let one object read the other's numbers.
    const std::string rest =
        boost::dynamic_pointer_cast<ICalibrationDeserializationConstants>(first)->Deserialize(line);
    // What the second object leaves over is dropped, so text behind both groups is not refused
    // here.
    boost::dynamic_pointer_cast<ICalibrationDeserializationConstants>(second)->Deserialize(rest);
}

} // namespace

ICalibrationTransformatorPtr CalibrationTransformatorFactorySerialization::DeserializeFromString(std::istringstream& is,
                                                                                                 int strategy) const {
    // The readers get the stream itself, not a copy, so after a return it stands wherever the
    // chosen reader stopped.
    switch (strategy) {
    case CalibrationStrategy::TOF: return DeserializeFromStringTOF(is);
    case CalibrationStrategy::PSD: return DeserializeFromStringPSD(is);
    case CalibrationStrategy::TOF_TEMPERATURE_COMPENSATED: return DeserializeFromStringTOFTempComp(is);
    case CalibrationStrategy::VINDREL: return DeserializeFromStringVindrel(is);
    case CalibrationStrategy::FTMS: return DeserializeFromStringFTMS(is);
    case CalibrationStrategy::LINEAR: return DeserializeFromStringLinear(is);
    case CalibrationStrategy::TELM1: return DeserializeFromStringTELM(is);
    case CalibrationStrategy::TELM2: return DeserializeFromStringTELM2(is);
    case CalibrationStrategy::TOF2: return DeserializeFromStringTOF2(is);
    case CalibrationStrategy::TOF2_TEMPERATURE_COMPENSATED: return DeserializeFromStringTOF2TempComp(is);
    default:
        MIVO_THROW(std::runtime_error("Calibration deserialization failed: unknown calibration strategy: " +
                                      std::to_string(strategy)));
    }
}

// Reads exactly the prefix and six numbers and leaves the stream right behind the calib mode. The
// PSD reader depends on this, because its own fields follow on the same stream; taking the rest of
// the line here would swallow them.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF(std::istringstream& is) const {
    const char* const reader =
        "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF";
    std::string token;
    is >> token;
    // An exhausted stream leaves the token empty, which matches no prefix and is refused here as
    // well.
    if (!isTOFPrefix(token))
        MIVO_THROW(std::runtime_error(std::string(reader) +
                                      ": Calibration deserialization failed: invalid calibration constants prefix "
                                      "string: Expected one of 'V1.0CTOFCalibrationConstants', "
                                      "'V2.0CTOFCalibrationConstants', 'V3.0CTOFCalibrationConstants', but read '" +
                                      token + "'."));
    double timeDelay = 0.0, timeBase = 0.0, c0 = 0.0, c1 = 0.0, c2 = 0.0;
    int calibMode = 0;
    // The text has the physical constants first: "V1.0CTOFCalibrationConstants 10 20 3 4 5 0"
    // gives timeDelay 10, timeBase 20, c0 3, c1 4, c2 5 and calibMode 0. The calib mode must be
    // written as a whole number; "0.0" would be refused.
    if (!readDoubleToken(is, timeDelay) || !readDoubleToken(is, timeBase) || !readDoubleToken(is, c0) ||
        !readDoubleToken(is, c1) || !readDoubleToken(is, c2) || !readIntToken(is, calibMode))
        MIVO_THROW(std::runtime_error(std::string(reader) +
                                      ": Calibration deserialization failed: the TOF calibration constants are "
                                      "missing or not numbers."));
    return m_factory->createTransformator(createConstantsFunctionalTOF1(c0, c1, c2, calibMode),
                                          createConstantsPhysicalTOF(timeDelay, timeBase));
}

// A temperature-compensated TOF1 model writes the TOF prefix in front of its
// physical constants and its compensated functional constants; reading it
// back keeps the temperatures, factors and mode a spectrum was compensated with.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOFTempComp(std::istringstream& is) const {
    std::string token;
    is >> token;
    if (!isTOFPrefix(token))
        MIVO_THROW(std::runtime_error(
            "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringTOFTempComp: "
            "Calibration deserialization failed: invalid calibration constants prefix string: Expected one of "
            "'V1.0CTOFCalibrationConstants', 'V2.0CTOFCalibrationConstants', 'V3.0CTOFCalibrationConstants', but "
            "read '" +
            token + "'."));
    const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalTOF();
    // These arguments only bring the object into being; the section's own values arrive through
    // readConstantsPair.
    const ICalibrationConstantsFunctionalPtr functional =
        createConstantsFunctionalTOF1TemperatureCompensation(0, 1, 0, {}, TemperatureCompensationMode(0));
    readConstantsPair(restOfLine(is), physical, functional);
    return m_factory->createTransformator(functional, physical);
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2(std::istringstream& is) const {
    std::string token;
    is >> token;
    // Only the V1.0 form exists for TOF2. A wrong prefix raises std::invalid_argument here but
    // std::runtime_error in the TOF sections, and neither type derives from the other, so a
    // handler for one misses the other.
    if (token != kTOF2Prefix)
        MIVO_THROW(std::invalid_argument(
            "CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2: Calibration deserialization "
            "failed: invalid calibration constants prefix string (expected 'V1.0CTOF2CalibrationConstants', but "
            "read " +
            token + ")"));
    const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalTOF();
    const ICalibrationConstantsFunctionalPtr functional = createConstantsFunctionalTOF2();
    readConstantsPair(restOfLine(is), physical, functional);
    return m_factory->createTransformator(functional, physical);
}

// The TOF2 models write the plain TOF2 prefix in front of temperature-compensated
// constants; the two-token form is read as well.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2TempComp(std::istringstream& is) const {
    const std::string head = "CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2TempComp: "
                             "Calibration deserialization failed: invalid calibration constants prefix string "
                             "(expected '";
    std::string token;
    is >> token;
    // Both forms end with the stream right behind the plain TOF2 prefix, so the constants are read
    // the same way afterwards. In the two-token form the compensated prefix is dropped and the
    // plain one must come next.
    if (token == kTOF2TempCompPrefix) {
        is >> token;
        // If nothing follows the first prefix, the failed extraction leaves the token unchanged,
        // so it still holds the compensated prefix and is refused.
        if (token != kTOF2Prefix)
            MIVO_THROW(std::invalid_argument(head + kTOF2Prefix + "', but read " + token + ")"));
    } else if (token != kTOF2Prefix) {
        MIVO_THROW(std::invalid_argument(head + kTOF2TempCompPrefix + "', but read " + token + ")"));
    }
    const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalTOF();
    const ICalibrationConstantsFunctionalPtr functional = createConstantsFunctionalTOF2TemperatureCompensation();
    readConstantsPair(restOfLine(is), physical, functional);
    return m_factory->createTransformator(functional, physical);
}

// Strategy 6: the TOF section of the decorated model, the PSD mode, the fast
// polynomial's six numbers and four vectors, then the fields of older versions.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringPSD(std::istringstream& is) const {
    const std::string reader = "CalibrationTransformatorFactorySerialization::DeserializeFromStringPSD: ";
    const char* const prefixes[] = {"V1.0CPSDCalibrationConstants", "V2.0CPSDCalibrationConstants",
                                    "V3.0CPSDCalibrationConstants"};
    std::string token;
    is >> token;
    int version = 0;
    // The version is the array position plus one: a match with prefixes[1] gives 2. Zero stays
    // reserved for no match.
    for (int i = 0; i < 3; ++i)
        if (token == prefixes[i])
            version = i + 1;
    if (version == 0)
        MIVO_THROW(std::invalid_argument(reader +
                                         "Calibration deserialization failed: invalid calibration constants prefix "
                                         "string: Expected '" +
                                         prefixes[0] + "', '" + prefixes[1] + "', or '" + prefixes[2] +
                                         "', but found " + token + "' instead."));
    // The embedded TOF section carries its own prefix and is checked by its own reader, whose
    // errors pass through unchanged. The transformator built here only supplies its functional and
    // physical constants to the final one.
    const ICalibrationTransformatorPtr base = DeserializeFromStringTOF(is);
    const auto refuse = [&reader]() {
        MIVO_THROW(std::invalid_argument(reader + "Invalid calibration string, ignoring. Was data written with newer "
                                                  "software? Expected an int value here..."));
    };
    int mode = 0;
    if (!readIntToken(is, mode))
        refuse();
    double numbers[6] = {};
    for (double& number : numbers)
        if (!readDoubleToken(is, number))
            refuse();
    std::vector<double> vectors[4];
    // All four vectors have to be read to move the stream forward, although only the last two go
    // into the polynomial.
    for (std::vector<double>& values : vectors)
        DeserializeVector(values, is);
    // The tail depends on the version. Version 1 has one int here, version 2 an int, a vector and
    // two doubles, and both then end with the two ints read below; version 3 has none of these.
    // The values are discarded, but they must be present and well formed or the section is
    // refused.
    if (version == 2) {
        int unusedInt = 0;
        std::vector<double> unusedVector;
        double unusedDouble = 0.0;
        if (!readIntToken(is, unusedInt))
            refuse();
        DeserializeVector(unusedVector, is);
        // Both numbers go into the same variable because neither is kept; the two calls are needed
        // to consume two tokens.
        if (!readDoubleToken(is, unusedDouble) || !readDoubleToken(is, unusedDouble))
            refuse();
    } else if (version == 1) {
        int unusedInt = 0;
        if (!readIntToken(is, unusedInt))
            MIVO_THROW(std::invalid_argument(reader + "Unexpected calibration extension block, ignoring. Was data "
                                                      "written with newer software?"));
    }
    if (version < 3) {
        int unusedFlag = 0;
        int unusedInt = 0;
        if (!readIntToken(is, unusedFlag) || !readIntToken(is, unusedInt))
            refuse();
    }
    // The mode is judged only after the whole section was read, so a damaged section is reported
    // as damaged even if its mode is unsupported too. Only mode 2 gets past these checks.
    if (mode == 1)
        MIVO_THROW(std::invalid_argument(reader + "psd classic mode is no longer supported."));
    if (mode != 2)
        MIVO_THROW(std::invalid_argument(reader + "Invalid calibration serialization: Unknown psd type."));
    // The vectors come before the six numbers here, the reverse of their order in the text. The
    // numbers themselves keep their text order.
    const ICalibrationPolynomialPtr polynomial = createPolynomialPSDFAST(
        vectors[2], vectors[3], numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
    return m_factory->createTransformator(base->GetFunctionalConstants(), base->GetPhysicalConstants(), polynomial);
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringVindrel(std::istringstream& is) const {
    std::string token;
    is >> token;
    if (!isVersionedPrefix(token, "CVindrelCalibrationConstants"))
        MIVO_THROW(std::runtime_error(
            "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringVindrel: "
            "Calibration deserialization failed: invalid calibration constants prefix string. Expected one of "
            "'V1.0CVindrelCalibrationConstants','V2.0CVindrelCalibrationConstants','V3.0CVindrelCalibrationConstants', "
            "but read '" +
            token + "'."));
    const ICalibrationConstantsFunctionalPtr functional = createConstantsFunctionalVindrel();
    const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalVindrel();
    // The functional constants come first in this section, unlike in the TOF ones.
    readConstantsPair(restOfLine(is), functional, physical);
    return m_factory->createTransformator(functional, physical);
}

// The calib mode, the sixth number of the section, picks the constants classes.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringFTMS(std::istringstream& is) const {
    const char* const reader = "CalibrationTransformatorFactorySerialization::DeserializeFromStringFTMS: ";
    std::string token;
    is >> token;
    if (!isVersionedPrefix(token, "CICRCalibrationConstants"))
        MIVO_THROW(std::invalid_argument(std::string(reader) +
                                         "Calibration deserialization failed: invalid calibration constants prefix "
                                         "string. Expected 'V1.0CICRCalibrationConstants', "
                                         "'V2.0CICRCalibrationConstants', or  'V3.0CICRCalibrationConstants', but "
                                         "found '" +
                                         token + "'."));
    // The line is kept as a string because it is read twice: once to find the calib mode, then
    // from its start by the constants objects that the mode selects.
    const std::string line = restOfLine(is);
    std::istringstream ahead(line);
    double skipped = 0.0;
    int calibMode = 0;
    // Five numbers are skipped to reach the sixth: a line "1 2 3 4 5 4" yields calibMode 4 and so
    // the FTMS04 classes. Reading from the separate stream leaves the line whole for the second
    // pass.
    if (!readDoubleToken(ahead, skipped) || !readDoubleToken(ahead, skipped) || !readDoubleToken(ahead, skipped) ||
        !readDoubleToken(ahead, skipped) || !readDoubleToken(ahead, skipped) || !readIntToken(ahead, calibMode))
        MIVO_THROW(std::runtime_error(std::string(reader) +
                                      "Calibration deserialization failed: the FTMS calibration constants are missing "
                                      "or not numbers."));
    // Modes sharing a branch share both the constants class and the transformator class. The
    // physical constants are of the same kind in both supported branches, so the mode decides only
    // the functional side and the model.
    switch (calibMode) {
    case 0:
    case 4: {
        const ICalibrationConstantsFunctionalPtr functional = createConstantsFunctionalFTMS04();
        const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalFTMS();
        readConstantsPair(line, functional, physical);
        // The FTMS models are constructed directly, so m_factory has no part in them, and
        // replacing the factory does not change what this section returns.
        return boost::make_shared<CalibrationTransformatorFTMS04>(functional, physical);
    }
    case 1:
    case 5: {
        const ICalibrationConstantsFunctionalPtr functional = createConstantsFunctionalFTMS1356();
        const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalFTMS();
        readConstantsPair(line, functional, physical);
        return boost::make_shared<CalibrationTransformatorFTMS15>(functional, physical);
    }
    case 2: MIVO_THROW(std::runtime_error(std::string(reader) + "mode 2 not supported."));
    case 3:
    // Modes 3 and 6 are refused although the functional constants class of modes 1 and 5 has those
    // digits in its name; they need a branch of their own before they can be read.
    case 6: MIVO_THROW(std::runtime_error(std::string(reader) + "mode 3 or 6 not supported."));
    default:
        MIVO_THROW(std::runtime_error(std::string(reader) + "unknown FTMS operation mode: " + std::to_string(calibMode)));
    }
}

// The physical text is empty; only c0 and c1 are read.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringLinear(std::istringstream& is) const {
    std::string token;
    is >> token;
    if (!isVersionedPrefix(token, "CLinearCalibrationConstants"))
        MIVO_THROW(std::runtime_error(
            "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringLinear: "
            "Calibration deserialization failed: invalid calibration constants prefix string: Expected one of "
            "'V1.0CLinearCalibrationConstants', 'V2.0CLinearCalibrationConstants', 'V3.0CLinearCalibrationConstants', "
            "but read '" +
            token + "'."));
    const ICalibrationConstantsPhysicalPtr physical = createConstantsPhysicalLinear();
    const ICalibrationConstantsFunctionalPtr functional = createConstantsFunctionalLinear();
    // The physical object goes first but has no text of its own, so the line is left for the
    // functional constants to take c0 and c1 from.
    readConstantsPair(restOfLine(is), physical, functional);
    // Like the FTMS models, this one comes from a free maker function and not from m_factory.
    return createTransformatorLinear(functional, physical);
}

}}} // namespace mivo::calibration::Transformation
