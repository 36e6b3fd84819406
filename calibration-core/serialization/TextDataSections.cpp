// The data sections of the transformator text, one reader per calibration
// strategy. Model families add their readers to the dispatch.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/serialization/NumberText.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

const char* const kTOF2Prefix = "V1.0CTOF2CalibrationConstants";
const char* const kTOF2TempCompPrefix = "V1.0CTOF2TemperatureCompensatedCalibrationConstants";

bool isTOFPrefix(const std::string& token) {
    return token == "V1.0CTOFCalibrationConstants" || token == "V2.0CTOFCalibrationConstants" ||
           token == "V3.0CTOFCalibrationConstants";
}

std::string restOfLine(std::istringstream& is) {
    std::string rest;
    std::getline(is, rest);
    return rest;
}

// The first constants object reads from the line, the second from what the first leaves.
void readConstantsPair(const std::string& line, const boost::shared_ptr<ICloneable>& first,
                       const boost::shared_ptr<ICloneable>& second) {
    const std::string rest =
        boost::dynamic_pointer_cast<ICalibrationDeserializationConstants>(first)->Deserialize(line);
    boost::dynamic_pointer_cast<ICalibrationDeserializationConstants>(second)->Deserialize(rest);
}

} // namespace

ICalibrationTransformatorPtr CalibrationTransformatorFactorySerialization::DeserializeFromString(std::istringstream& is,
                                                                                                 int strategy) const {
    switch (strategy) {
    case CalibrationStrategy::TOF: return DeserializeFromStringTOF(is);
    case CalibrationStrategy::TOF2: return DeserializeFromStringTOF2(is);
    case CalibrationStrategy::TOF2_TEMPERATURE_COMPENSATED: return DeserializeFromStringTOF2TempComp(is);
    default:
        MIVO_THROW(std::runtime_error("Calibration deserialization failed: unknown calibration strategy: " +
                                      std::to_string(strategy)));
    }
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF(std::istringstream& is) const {
    const char* const reader =
        "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF";
    std::string token;
    is >> token;
    if (!isTOFPrefix(token))
        MIVO_THROW(std::runtime_error(std::string(reader) +
                                      ": Calibration deserialization failed: invalid calibration constants prefix "
                                      "string: Expected one of 'V1.0CTOFCalibrationConstants', "
                                      "'V2.0CTOFCalibrationConstants', 'V3.0CTOFCalibrationConstants', but read '" +
                                      token + "'."));
    double timeDelay = 0.0, timeBase = 0.0, c0 = 0.0, c1 = 0.0, c2 = 0.0;
    int calibMode = 0;
    if (!readDoubleToken(is, timeDelay) || !readDoubleToken(is, timeBase) || !readDoubleToken(is, c0) ||
        !readDoubleToken(is, c1) || !readDoubleToken(is, c2) || !readIntToken(is, calibMode))
        MIVO_THROW(std::runtime_error(std::string(reader) +
                                      ": Calibration deserialization failed: the TOF calibration constants are "
                                      "missing or not numbers."));
    return m_factory->createTransformator(createConstantsFunctionalTOF1(c0, c1, c2, calibMode),
                                          createConstantsPhysicalTOF(timeDelay, timeBase));
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2(std::istringstream& is) const {
    std::string token;
    is >> token;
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
    if (token == kTOF2TempCompPrefix) {
        is >> token;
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

}}} // namespace mivo::calibration::Transformation
