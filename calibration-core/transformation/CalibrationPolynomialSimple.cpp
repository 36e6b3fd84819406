// The simple polynomial: copy, tolerance equality, dump and text form.
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/serialization/NumberText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Keeps coefficients together with a parent mass and an argument range, compares and dumps them,
// and converts them to and from a tagged token sequence. Serialize obtains a shared pointer to its
// own object and passes it to the free writer, which works through the interface alone. The free
// reader mirrors that order and builds the object only after the last number has been read.
const char* const kPolynomialTag = "V1.0CCalibPolynomial";

[[noreturn]] void refusePolynomialText() {
    MIVO_THROW(std::invalid_argument(
        "DeserializePolynomialSimple: Invalid polynomial string:  was data written with a newer software?"));
}

} // namespace

CalibrationPolynomialSimple::CalibrationPolynomialSimple() : CalibrationPolynomialRange(0.0, 0.0, 0.0) {}

CalibrationPolynomialSimple::CalibrationPolynomialSimple(const std::vector<double>& coefficients, double parentMass,
                                                         double minArg, double maxArg)
    : CalibrationPolynomialRange(parentMass, minArg, maxArg), m_coefficients(coefficients) {}

// Virtual bases are initialised by the most derived class, so they are listed here; the
// initialisers in CalibrationPolynomialRange do not run for them.
CalibrationPolynomialSimple::CalibrationPolynomialSimple(const CalibrationPolynomialSimple& other)
    : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
      ICalibrationPolynomialSimple(other), ICalibrationSerializationConstants(other), CalibrationPolynomialRange(other),
      m_coefficients(other.m_coefficients) {}

boost::shared_ptr<ICloneable> CalibrationPolynomialSimple::Clone() const {
    return boost::make_shared<CalibrationPolynomialSimple>(*this);
}

// A null other fails the cast and compares unequal.
bool CalibrationPolynomialSimple::IsEqual(const ICalibrationPolynomialPtr& other) const {
    const ICalibrationPolynomialSimplePtr simple = boost::dynamic_pointer_cast<ICalibrationPolynomialSimple>(other);
    if (!simple)
        return false;
    if (!Constants::nearlyEqual(m_minArg, simple->GetMinArg()) ||
        !Constants::nearlyEqual(m_maxArg, simple->GetMaxArg()) ||
        !Constants::nearlyEqual(m_parentMass, simple->GetParentMass()))
        return false;
    // Vector equality includes the length: (1, 2) and (1, 2, 0) differ although they describe the
    // same polynomial.
    return m_coefficients == simple->GetCoefficients();
}

// Uses the stream's default of six significant digits, so 1234.5678 appears as 1234.57; the dump
// is not meant for reading back.
std::string CalibrationPolynomialSimple::ToString() const {
    std::ostringstream os;
    os << "\t\t\tCalibrationPolynomialSimple[ " << std::endl;
    os << "\t\t\t\tcoefficients = (";
    for (const double c : m_coefficients)
        os << c << ",";
    os << ") " << std::endl;
    os << "\t\t\t\tparent mass = " << m_parentMass << std::endl;
    os << "\t\t\t\tArg range = [" << m_minArg << "," << m_maxArg << "]" << std::endl;
    os << "\t\t\t]" << std::endl;
    return os.str();
}

void CalibrationPolynomialSimple::Serialize(std::string& out) const {
    // shared_from_this gives a const base pointer here. The const is removed for the writer's
    // parameter, and the dynamic cast is needed because a static one cannot go down from a virtual
    // base.
    const ICalibrationPolynomialSimplePtr self = boost::dynamic_pointer_cast<ICalibrationPolynomialSimple>(
        boost::const_pointer_cast<ICalibrationPolynomial>(shared_from_this()));
    std::ostringstream os;
    SerializePolynomialSimple(self, os);
    out += os.str();
}

// Coefficients (1, 2), parent mass 500 and range 0 to 10 give "V1.0CCalibPolynomial
// V1.0VectorDouble 2 1 2 500 0 10 ". Writing the vector first also sets the precision for the
// three numbers after it.
void SerializePolynomialSimple(const ICalibrationPolynomialSimplePtr& polynomial, std::ostringstream& os) {
    os << kPolynomialTag << " ";
    SerializeVector(polynomial->GetCoefficients(), os);
    os << polynomial->GetParentMass() << " " << polynomial->GetMinArg() << " " << polynomial->GetMaxArg() << " ";
}

// Stops right after the maximum argument, so a caller can read the next record from the same
// stream.
ICalibrationPolynomialSimplePtr DeserializePolynomialSimple(std::istringstream& is) {
    std::string tag;
    if (!(is >> tag) || tag != kPolynomialTag)
        refusePolynomialText();
    std::vector<double> coefficients;
    // Its std::runtime_error is not caught here and passes to the caller.
    DeserializeVector(coefficients, is);
    double parentMass = 0.0;
    double minArg = 0.0;
    double maxArg = 0.0;
    if (!readDoubleToken(is, parentMass) || !readDoubleToken(is, minArg) || !readDoubleToken(is, maxArg))
        refusePolynomialText();
    return createPolynomialSimple(coefficients, parentMass, minArg, maxArg);
}

}}} // namespace mivo::calibration::Transformation
