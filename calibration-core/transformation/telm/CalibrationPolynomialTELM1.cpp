// The TELM1 polynomial: preparation by scaling, equality, dump and text form.
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"
#include "calibration-core/serialization/VectorSerialization.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Keeps a list of TELM coefficients for one calibration parent mass and scales them into the
// working coefficients for the current parent mass. PrepareForParentMass does the scaling, and
// none of the other methods here calls it, so it has to run after the parent mass or the TELM list
// changes. Serialize writes both lists and Deserialize restores both, which brings a prepared
// polynomial back without scaling it again. Equality looks at the source values and leaves the
// working list out.
const double kSmallestMass = 1e-12;

} // namespace

// The working coefficients come over with the TelmPolynomialFields base, so the copy of a prepared
// polynomial is prepared as well.
CalibrationPolynomialTELM1::CalibrationPolynomialTELM1(const CalibrationPolynomialTELM1& other)
    : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
      ICalibrationPolynomialSimple(other), ICalibrationPolynomialTELM(other), ICalibrationPolynomialTELM1(other),
      ICalibrationSerializationConstants(other), ICalibrationDeserializationConstants(other),
      TelmPolynomialFields(other), m_telmCoefficients(other.m_telmCoefficients),
      m_calibrationParentMass(other.m_calibrationParentMass), m_minCalibTime(other.m_minCalibTime),
      m_maxCalibTime(other.m_maxCalibTime), m_parentMass(other.m_parentMass) {}

boost::shared_ptr<ICloneable> CalibrationPolynomialTELM1::Clone() const {
    return boost::make_shared<CalibrationPolynomialTELM1>(*this);
}

// Coefficient i is multiplied by (mp/mc) to the power 1 - i/4. It always starts from the TELM list
// and never from its own result, so repeated calls do not add up.
void CalibrationPolynomialTELM1::PrepareForParentMass() {
    const double mp = m_parentMass;
    const double mc = m_calibrationParentMass;
    // Both masses appear as divisors, so each must be above the threshold. The negated form also
    // turns NaN away, and in all these cases the working coefficients stay as they were.
    if (!(mp > kSmallestMass && mc > kSmallestMass))
        return;
    m_coefficients.resize(m_telmCoefficients.size());
    // For mp = 1600 and mc = 100, q is the fourth root of 1/16, which is 0.5, and f runs 16, 8, 4,
    // 2, 1 over the first five coefficients.
    const double q = std::sqrt(std::sqrt(std::fabs(mc / mp)));
    double f = std::fabs(mp / mc);
    for (std::size_t i = 0; i < m_telmCoefficients.size(); ++i) {
        m_coefficients[i] = f * m_telmCoefficients[i];
        f *= q;
    }
}

bool CalibrationPolynomialTELM1::IsEqual(const ICalibrationPolynomialPtr& other) const {
    const ICalibrationPolynomialTELM1Ptr telm = boost::dynamic_pointer_cast<ICalibrationPolynomialTELM1>(other);
    if (!telm)
        return false;
    using Constants::nearlyEqual;
    // The coefficient list, indices and flag must match exactly, while times, masses and argument
    // limits go through nearlyEqual. As the working list is not compared, it makes no difference
    // whether one side has been prepared yet.
    return m_telmCoefficients == telm->GetTelmCoefficients() &&
           nearlyEqual(m_calibrationParentMass, telm->GetCalibrationParentMass()) &&
           nearlyEqual(m_correctionTime, telm->GetCorrectionTime()) &&
           nearlyEqual(m_telmTime, telm->GetTelmTime()) && m_minIndex == telm->GetMinIndex() &&
           m_maxIndex == telm->GetMaxIndex() && nearlyEqual(m_minCalibTime, telm->GetMinCalibTime()) &&
           nearlyEqual(m_maxCalibTime, telm->GetMaxCalibTime()) &&
           m_ignoreIndexBounds == telm->GetIgnoreIndexBounds() && nearlyEqual(m_parentMass, telm->GetParentMass()) &&
           nearlyEqual(GetMinArg(), telm->GetMinArg()) && nearlyEqual(GetMaxArg(), telm->GetMaxArg());
}

std::string CalibrationPolynomialTELM1::ToString() const {
    std::ostringstream os;
    os << "CalibrationPolynomialTELM1[ " << std::endl;
    os << "\t\tPolynomial coefficients[";
    for (const double c : m_coefficients)
        os << c << ",";
    os << "]" << std::endl;
    os << "\t\tTELM coefficients[";
    for (const double c : m_telmCoefficients)
        os << c << ",";
    os << "] " << std::endl;
    os << "\t\tCalibration parent mass = " << m_calibrationParentMass << ", calib time range = [" << m_minCalibTime
       << "," << m_maxCalibTime << "]" << std::endl;
    os << "\t\tidx range = [" << m_minIndex << "," << m_maxIndex << "] ignore? "
       << (m_ignoreIndexBounds ? "yes" : "no") << std::endl;
    os << "\t\tparent mass = " << m_parentMass << ", correction time  = " << m_correctionTime
       << ", telm time = " << m_telmTime << std::endl;
    os << "\t]" << std::endl;
    return os.str();
}

// The order of the fields is fixed by Deserialize, which reads them by position, so a change here
// needs the same change there. The result is appended to out.
void CalibrationPolynomialTELM1::Serialize(std::string& out) const {
    std::ostringstream os;
    os.precision(18);
    os << 0 << " " << m_minIndex << " " << m_maxIndex << " " << (m_ignoreIndexBounds ? 1 : 0) << " "
       << m_minCalibTime << " " << m_maxCalibTime << " " << m_telmTime << " " << m_correctionTime << " "
       << m_calibrationParentMass << " " << m_parentMass << " ";
    SerializeVector(m_telmCoefficients, os);
    SerializeVector(m_coefficients, os);
    // These three zeros carry no state, like the one at the start, but Deserialize expects to read
    // an integer for each.
    os << 0 << " " << 0 << " " << 0 << " ";
    out += os.str();
}

// Reads everything into locals before touching a member, so an exception while reading leaves the
// polynomial as it was. The return value is what remains of the line after the fields, for the
// caller to go on with.
std::string CalibrationPolynomialTELM1::Deserialize(std::string text) {
    Constants::ConstantsTextReader reader(text, "CalibrationPolynomialTELM1::Deserialize");
    reader.readInt("the leading int");
    const int minIndex = reader.readInt("minIndex");
    const int maxIndex = reader.readInt("maxIndex");
    const int ignore = reader.readInt("ignoreIndexBounds");
    // Serialize writes the flag as 1 or 0, so another number means that the text does not fit this
    // layout.
    if (ignore != 0 && ignore != 1)
        reader.fail("ignoreIndexBounds");
    const double minCalibTime = reader.readDouble("minCalibTime");
    const double maxCalibTime = reader.readDouble("maxCalibTime");
    const double telmTime = reader.readDouble("telmTime");
    const double correctionTime = reader.readDouble("correctionTime");
    const double calibrationParentMass = reader.readDouble("calibrationParentMass");
    const double parentMass = reader.readDouble("parentMass");
    const std::vector<double> telmCoefficients = reader.readVector();
    const std::vector<double> derived = reader.readVector();
    for (const char* what : {"int 1", "int 2", "int 3"})
        reader.readInt(what);
    m_minIndex = minIndex;
    m_maxIndex = maxIndex;
    m_ignoreIndexBounds = ignore == 1;
    m_minCalibTime = minCalibTime;
    m_maxCalibTime = maxCalibTime;
    m_telmTime = telmTime;
    m_correctionTime = correctionTime;
    m_calibrationParentMass = calibrationParentMass;
    m_parentMass = parentMass;
    m_telmCoefficients = telmCoefficients;
    // The working list is taken from the text as it stands, even if it does not match the masses
    // read beside it.
    m_coefficients = derived;
    return reader.restOfLine();
}

}}} // namespace mivo::calibration::Transformation
