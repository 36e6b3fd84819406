// The "psd fast" polynomial: coefficient derivation, exact equality, text form and dump.
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Derives the coefficients of a mass polynomial from two coefficient lists, a segment voltage and
// the ratio of parent to calibration mass, and can copy, compare, write and dump the result. The
// constructor and GetCoefficients both run ComputePolynomialCoefficients and keep its result in a
// mutable member. Copying, Serialize and ToString take that member as it was derived last, so
// after a setter GetCoefficients has to run before they show the change.
void writeVector(std::ostream& os, const std::vector<double>& values) {
    os << "V1.0VectorDouble " << static_cast<std::uint64_t>(values.size()) << " ";
    // The precision stays set on the stream after the return, so scalars that need the 18 digits
    // of Serialize must be written before the first list.
    os << std::setprecision(16);
    for (const double v : values)
        os << v << " ";
}

void dumpList(std::ostream& os, const std::vector<double>& values) {
    for (const double v : values)
        os << v << ",";
}

} // namespace

CalibrationPolynomialPSDFAST::CalibrationPolynomialPSDFAST(const std::vector<double>& spc,
                                                           const std::vector<double>& ocp, double uRefFull,
                                                           double uSegment, double parentMass, double calibrationMass,
                                                           double minArg, double maxArg)
    : CalibrationPolynomialRange(parentMass, minArg, maxArg), m_spc(spc), m_ocp(ocp),
      m_calibrationMass(calibrationMass), m_uRefFull(uRefFull), m_uSegment(uSegment) {
    ComputePolynomialCoefficients(m_coefficients);
}

// The most derived class has to initialise the virtual bases itself, which is why they are all
// listed. The derived coefficients are copied as they stand, not computed again.
CalibrationPolynomialPSDFAST::CalibrationPolynomialPSDFAST(const CalibrationPolynomialPSDFAST& other)
    : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
      ICalibrationPolynomialPSD(other), ICalibrationPolynomialPSDFAST(other), ICalibrationSerializationConstants(other),
      ICalibrationDeserializationConstants(other), CalibrationPolynomialRange(other), m_spc(other.m_spc), m_ocp(other.m_ocp), m_coefficients(other.m_coefficients),
      m_calibrationMass(other.m_calibrationMass), m_uRefFull(other.m_uRefFull), m_uSegment(other.m_uSegment) {}

boost::shared_ptr<ICloneable> CalibrationPolynomialPSDFAST::Clone() const {
    return boost::make_shared<CalibrationPolynomialPSDFAST>(*this);
}

// Evaluating the result at an apparent mass m equals evaluating the SPC polynomial at m scaled by
// calibration over parent mass, then multiplying by parent over calibration mass and by the
// voltage factor u. The length check comes before the clear, so a mismatch leaves the caller's
// list as it was.
void CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients(std::vector<double>& coefficients) const {
    const std::size_t n = m_spc.size();
    if (m_ocp.size() != n)
        MIVO_THROW(std::invalid_argument(
            "CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients: Number of SPC and OCP coefficients differ"));
    coefficients.clear();
    coefficients.reserve(n);
    double sum = 0.0;
    // With a segment voltage of 0.004 the base is 4, so OCP values 1, 2, 3 give 1 + 2*2 + 3*4 = 17
    // and u becomes 0.004 + 0.017 = 0.021.
    for (std::size_t j = 0; j < n; ++j)
        sum += m_ocp[j] * std::pow(1000 * m_uSegment, static_cast<double>(j) * 0.5);
    const double u = m_uSegment + 0.001 * sum;
    // For a parent mass four times the calibration mass the factors run 4, 2, 1, 0.5: each step of
    // half a power divides by the square root of the ratio.
    for (std::size_t i = 0; i < n; ++i)
        coefficients.push_back(std::pow(m_parentMass / m_calibrationMass, 1 - static_cast<double>(i) * 0.5) *
                               (u * m_spc[i]));
}

std::vector<double> CalibrationPolynomialPSDFAST::GetCoefficients() const {
    ComputePolynomialCoefficients(m_coefficients);
    return m_coefficients;
}

bool CalibrationPolynomialPSDFAST::IsEqual(const ICalibrationPolynomialPtr& other) const {
    const ICalibrationPolynomialPSDFASTPtr fast = boost::dynamic_pointer_cast<ICalibrationPolynomialPSDFAST>(other);
    if (!fast)
        return false;
    // All comparisons are exact, so a NaN in one of these fields makes the polynomial unequal even
    // to itself.
    if (m_parentMass != fast->GetParentMass() || m_minArg != fast->GetMinArg() || m_maxArg != fast->GetMaxArg() ||
        m_uRefFull != fast->GetURefFull() || m_uSegment != fast->GetUSegment() ||
        GetPSDMode() != fast->GetPSDMode())
        return false;
    return m_coefficients == fast->GetCoefficients() && m_spc == fast->GetSpcCoefficients() &&
           m_ocp == fast->GetOcpCoefficients();
}

void CalibrationPolynomialPSDFAST::Serialize(std::string& out) const {
    std::ostringstream os;
    os << std::setprecision(18);
    os << m_uRefFull << " " << m_uSegment << " " << m_parentMass << " " << m_calibrationMass << " " << m_minArg
       << " " << m_maxArg << " ";
    writeVector(os, m_coefficients);
    // The empty list still writes its tag and a count of 0, which keeps the SPC and OCP lists in
    // third and fourth place.
    writeVector(os, std::vector<double>());
    writeVector(os, m_spc);
    writeVector(os, m_ocp);
    out += os.str();
}

std::string CalibrationPolynomialPSDFAST::ToString() const {
    std::ostringstream os;
    os << "CalibrationPolynomialPSDFAST[ " << std::endl;
    os << "\t\tPolynomial coefficients[";
    dumpList(os, m_coefficients);
    os << "]" << std::endl;
    os << "\t\tSPC coefficients[";
    dumpList(os, m_spc);
    os << "] " << std::endl;
    os << "\t\tOCP coefficients[";
    dumpList(os, m_ocp);
    os << "] " << std::endl;
    os << "\t\tCalibration mass = " << m_calibrationMass << ", parent mass = " << m_parentMass << std::endl;
    os << "\t\tURefFull = " << m_uRefFull << ", USegment = " << m_uSegment << std::endl;
    os << "\t\tminArg = " << m_minArg << ", maxArg = " << m_maxArg << std::endl;
    os << "\t]" << std::endl;
    return os.str();
}

}}} // namespace mivo::calibration::Transformation
