// The data sections of the TOF/TOF texts (strategies 7 and 10): the inner TOF
// section, then the polynomial's fields. Reads go through a sticky flag, so a
// value that cannot be read makes the next checked read fail, as a failed
// stream would, without half-read numbers entering the model.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/NumberText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Rebuilds the TOF/TOF models from their text form, reading one shared stream strictly from front
// to back. Each reader checks the version token, lets a nested reader consume the inner TOF
// section and then takes the polynomial's fields in their fixed order. Fields the model does not
// need are still read, because skipping one would shift all that follow. FieldReader collects
// failures, and the readers test it at a few points and throw before a model is built.
const char* const kTelmReader = "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringTELM";
const char* const kTelm2Error = "CalibrationTransformatorFactorySerialization::DeserializeFromStringTELM2: Invalid "
                                "calibration string, ignoring. Was data written with newer software?";

// Whitespace-separated fields; once one fails, every later one fails too.
class FieldReader {
public:
    explicit FieldReader(std::istringstream& is) : m_is(is) {}
    bool good() const { return m_good; }
    int readInt() {
        int value = 0;
        // The test of m_good comes first, so after a failure the stream is not touched again. The
        // returned number means something only while good() holds, so callers have to check it
        // before they use the value in a model.
        m_good = m_good && readIntToken(m_is, value);
        return value;
    }
    // Also a number with a fraction (older texts), truncated toward zero.
    int readTruncatedInt() {
        double number = 0.0;
        int value = 0;
        // Both steps have to succeed: the token must be a number and its truncated value must be
        // accepted as an int. A text value of 12.9 gives 12 and -3.7 gives -3.
        m_good = m_good && readDoubleToken(m_is, number) && truncateToInt(number, value);
        return value;
    }
    double readDouble() {
        double value = 0.0;
        m_good = m_good && readDoubleToken(m_is, value);
        return value;
    }
    // Any number other than 0 counts as true.
    bool readFlag() { return readInt() != 0; }
    std::vector<double> readVector() {
        std::vector<double> values;
        // A vector read does not update m_good itself; trouble in the stream shows at the next
        // number read. The readers below therefore have at least one number read between a vector
        // and the next good() check.
        if (m_good)
            DeserializeVector(values, m_is);
        return values;
    }

private:
    std::istringstream& m_is;
    bool m_good = true;
};

bool isTOFPrefix(const std::string& token) {
    return token == "V1.0CTOFCalibrationConstants" || token == "V2.0CTOFCalibrationConstants" ||
           token == "V3.0CTOFCalibrationConstants";
}

// The field named is the last of the group just read, not necessarily the one that failed, as the
// flag does not record where the failure happened.
[[noreturn]] void refuseTelm(const char* field) {
    MIVO_THROW(std::runtime_error(std::string(kTelmReader) + ": While reading " + field +
                                  ": Invalid calibration string, ignoring. Was data written with newer software?"));
}

} // namespace

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTELM(std::istringstream& is) const {
    // The position in this array is the version number used below, so the order matters: the
    // comparisons rely on later formats having higher numbers.
    const char* const versions[] = {"V1.0CTELMCalibrationConstants", "V2.0CTELMCalibrationConstants",
                                    "V2.1CTELMCalibrationConstants", "V3.0CTELMCalibrationConstants"};
    std::string token;
    is >> token;
    // Stays -1 when no entry matches, which also covers an empty text, where the token stays
    // empty.
    int version = -1;  // 0: 1.0, 1: 2.0, 2: 2.1, 3: 3.0
    for (int i = 0; i < 4; ++i)
        if (token == versions[i])
            version = i;
    if (version < 0)
        MIVO_THROW(std::runtime_error(
            std::string(kTelmReader) +
            ": Invalid calibration string, ignoring. Was data written with newer software? Details: Version ID was not "
            "one of 'V1.0CTELMCalibrationConstants', 'V2.0CTELMCalibrationConstants', 'V2.1CTELMCalibrationConstants', "
            "'V3.0CTELMCalibrationConstants'. "));
    // The TOF section comes right after the version token, so it has to be consumed before the
    // first field is read.
    const ICalibrationTransformatorPtr base = DeserializeFromStringTOF(is);
    FieldReader fields(is);
    // Read only to move past it; the value is not used.
    fields.readInt();
    const int minIndex = fields.readInt();
    const int maxIndex = fields.readInt();
    // Only versions 2.1 and 3.0 carry this flag. Reading it from an older text would swallow the
    // minimum calib time and shift every later field, so there it is taken as false.
    const bool ignore = version >= 2 ? fields.readFlag() : false;
    const double minCalibTime = fields.readDouble();
    const double maxCalibTime = fields.readDouble();
    const double telmTime = fields.readDouble();
    const double correctionTime = fields.readDouble();
    const double calibrationParentMass = fields.readDouble();
    const double parentMass = fields.readDouble();
    const std::vector<double> telmCoefficients = fields.readVector();
    // A second vector follows the TELM coefficients and is dropped, as are the three integers
    // after it.
    fields.readVector();
    for (int i = 0; i < 3; ++i)
        fields.readInt();
    if (!fields.good())
        refuseTelm("calibMode");
    // Up to version 2.1 the text goes on with fields this model does not keep. Versions 2.0 and
    // 2.1 have an integer, a vector and two doubles, version 1.0 has four vectors and an integer.
    if (version == 1 || version == 2) {
        fields.readInt();
        fields.readVector();
        fields.readDouble();
        fields.readDouble();
    } else if (version == 0) {
        for (int i = 0; i < 4; ++i)
            fields.readVector();
        fields.readInt();
    }
    // These two values close every text before 3.0, whichever branch ran above; a 3.0 text already
    // ended with the three integers. Reading them proves that the older tail is complete.
    if (version < 3) {
        fields.readFlag();
        fields.readInt();
        if (!fields.good())
            refuseTelm("iDummy");
    }
    // Reached only when every check has passed, so the setters receive fully read values.
    const ICalibrationPolynomialTELM1Ptr polynomial = createDefaultPolynomialTELM1();
    polynomial->SetTelmCoefficients(telmCoefficients);
    polynomial->SetCalibrationParentMass(calibrationParentMass);
    polynomial->SetMinCalibTime(minCalibTime);
    polynomial->SetMaxCalibTime(maxCalibTime);
    polynomial->SetParentMass(parentMass);
    polynomial->SetTelmTime(telmTime);
    polynomial->SetMinIndex(minIndex);
    polynomial->SetMaxIndex(maxIndex);
    polynomial->SetIgnoreIndexBounds(ignore);
    polynomial->SetCorrectionTime(correctionTime);
    return createTransformatorTELM1(polynomial, base);
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTOFModifiedStream(std::istringstream& is) const {
    std::string token;
    is >> token;
    // All three prefixes lead to the same field list; the version makes no difference here.
    if (!isTOFPrefix(token))
        MIVO_THROW(std::runtime_error("CalibrationTransformatorFactorySerialization::"
                                      "DeserializeFromStringTOFModifiedStream: Calibration deserialization failed: "
                                      "invalid calibration constants prefix string"));
    FieldReader fields(is);
    const double timeDelay = fields.readDouble();
    const double timeBase = fields.readDouble();
    const double c0 = fields.readDouble();
    const double c1 = fields.readDouble();
    const double c2 = fields.readDouble();
    // Older texts may write the mode with a fraction, so 1.0 is accepted as 1.
    const int calibMode = fields.readTruncatedInt();
    if (!fields.good())
        MIVO_THROW(std::runtime_error(kTelm2Error));
    return m_factory->createTransformator(createConstantsFunctionalTOF1(c0, c1, c2, calibMode),
                                          createConstantsPhysicalTOF(timeDelay, timeBase));
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromStringTELM2(std::istringstream& is) const {
    std::string token;
    is >> token;
    if (token != "V1.0CTelm2CalibrationConstants")
        MIVO_THROW(std::runtime_error(kTelm2Error));
    // The inner TOF section has its own prefix token, which this call checks.
    const ICalibrationTransformatorPtr base = DeserializeFromStringTOFModifiedStream(is);
    const ICalibrationPolynomialTELM2Ptr polynomial = createDefaultPolynomialTELM2();
    FieldReader fields(is);
    const int count = fields.readInt();
    if (!fields.good())
        MIVO_THROW(std::runtime_error(kTelm2Error));
    // Every polynomial text takes more than one character: a count the rest of
    // the text cannot back is refused before anything is reserved.
    const std::streamoff at = is.tellg();
    // The length of the whole text minus the read position. A position of -1, as tellg gives on a
    // failed stream, counts as nothing left, so any positive count is then refused. With 500
    // characters and position 480, 20 are left and a count of 21 throws.
    const std::streamoff left = at < 0 ? 0 : static_cast<std::streamoff>(is.str().size()) - at;
    if (count > 0 && static_cast<std::streamoff>(count) > left)
        MIVO_THROW(std::runtime_error(kTelm2Error));
    ICalibrationPolynomialTELM2::PolynomialList parents;
    // A count of zero or less leaves the list empty.
    if (count > 0) {
        parents.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            parents.push_back(DeserializePolynomialSimple(is));
    }
    polynomial->SetParentPolynomials(parents);
    // The polynomial parser and the field reader take turns on the same stream, so the order of
    // these statements is the order of the text and must not change.
    polynomial->SetGlobalPolynomial(DeserializePolynomialSimple(is));
    polynomial->SetVC0Coefficients(fields.readVector());
    polynomial->SetInterpolationMode(fields.readInt());
    fields.readInt();
    polynomial->SetTelmTime(fields.readDouble());
    polynomial->SetCorrectionTime(fields.readDouble());
    polynomial->SetMeasuredParentMass(fields.readDouble());
    // Checked here because the polynomial parser below does not consult the sticky flag. The
    // values already set do no harm, as the polynomial is local and goes away with the exception.
    if (!fields.good())
        MIVO_THROW(std::runtime_error(kTelm2Error));
    // Two more polynomials stand here in the text; they are parsed only to get past them.
    DeserializePolynomialSimple(is);
    DeserializePolynomialSimple(is);
    // Older texts carry the argument range here, as numbers with fractions.
    polynomial->SetMinIndex(fields.readTruncatedInt());
    polynomial->SetMaxIndex(fields.readTruncatedInt());
    polynomial->SetIgnoreIndexBounds(fields.readFlag());
    fields.readInt();
    fields.readInt();
    const int calibMode = fields.readInt();
    if (!fields.good())
        MIVO_THROW(std::runtime_error(kTelm2Error));
    const ICalibrationTransformatorPtr model = createTransformatorTELM2(polynomial, base);
    // The mode is the last field of the text and is set on the outer model. The inner model keeps
    // the one from its own section.
    model->SetCalibMode(calibMode);
    return model;
}

}}} // namespace mivo::calibration::Transformation
