// The HPC polynomial: equality, dump and the HPC block of the transformator text.
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/serialization/VectorSerialization.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Unlike writeBlock, which derives the order from the count, this fixed text gives order 0 for a
// block without coefficients. Field names and their sequence must stay in step with writeBlock.
const char* const kEmptyHPCBlock =
    " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";

// The order as the unsigned count minus one, so an empty vector writes 2^64 - 1.
void writeBlock(const ICalibrationPolynomialHPC& polynomial, bool use, std::ostream& os) {
    const std::vector<double> coefficients = polynomial.GetCoefficients();
    os << " V1.0CHPCData ";
    // The precision stays set on the caller's stream after the block is written.
    os << std::setprecision(18);
    // Three coefficients give order 2.
    os << " Order " << static_cast<std::uint64_t>(coefficients.size()) - 1u;
    os << " vCoeff ";
    SerializeVector(coefficients, os);
    os << " c2 " << polynomial.GetC2() << " c0 " << polynomial.GetC0() << " minMass " << polynomial.GetMinMass()
       << " maxMass " << polynomial.GetMaxMass() << " bUse " << (use ? 1 : 0) << " endCHPCData ";
}

} // namespace

// The range base starts with its three values at zero, since this constructor has no parameters
// for them. The global mass range is held separately, in this class's own members.
CalibrationPolynomialHPC::CalibrationPolynomialHPC(const std::vector<double>& coefficients, double c0, double c2,
                                                   double minMass, double maxMass)
    : CalibrationPolynomialRange(0.0, 0.0, 0.0), m_coefficients(coefficients), m_c0(c0), m_c2(c2), m_minMass(minMass), m_maxMass(maxMass) {}

// The shared-ownership base is default-constructed and not taken from other, so the copy belongs
// to no shared_ptr until one takes it over. The range values come along through the copy of
// CalibrationPolynomialRange.
CalibrationPolynomialHPC::CalibrationPolynomialHPC(const CalibrationPolynomialHPC& other)
    : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
      ICalibrationPolynomialHPC(other), ICalibrationSerializationConstants(other),
      ICalibrationDeserializationConstants(other), CalibrationPolynomialRange(other),
      m_coefficients(other.m_coefficients), m_c0(other.m_c0),
      m_c2(other.m_c2), m_minMass(other.m_minMass), m_maxMass(other.m_maxMass) {}

// The copy constructor duplicates the coefficient vector, so later changes to either polynomial's
// coefficients do not reach the other.
boost::shared_ptr<ICloneable> CalibrationPolynomialHPC::Clone() const {
    return boost::make_shared<CalibrationPolynomialHPC>(*this);
}

// The count is converted to int before the subtraction, so an empty vector gives -1 here, whereas
// the unsigned calculation in writeBlock wraps around.
int CalibrationPolynomialHPC::GetOrder() const { return static_cast<int>(m_coefficients.size()) - 1; }

bool CalibrationPolynomialHPC::IsEqual(const ICalibrationPolynomialPtr& other) const {
    // A null pointer and a polynomial of another kind both come out of this cast as null, so both
    // compare as unequal.
    const ICalibrationPolynomialHPCPtr hpc = boost::dynamic_pointer_cast<ICalibrationPolynomialHPC>(other);
    if (!hpc)
        return false;
    using Constants::nearlyEqual;
    // The single values, including the range values kept in the base, are compared through
    // nearlyEqual and not bit by bit.
    if (!nearlyEqual(GetC0(), hpc->GetC0()) || !nearlyEqual(GetC2(), hpc->GetC2()) ||
        !nearlyEqual(GetMinMass(), hpc->GetMinMass()) || !nearlyEqual(GetMaxMass(), hpc->GetMaxMass()) ||
        !nearlyEqual(GetParentMass(), hpc->GetParentMass()) || !nearlyEqual(GetMinArg(), hpc->GetMinArg()) ||
        !nearlyEqual(GetMaxArg(), hpc->GetMaxArg()))
        return false;
    if (GetOrder() != hpc->GetOrder())
        return false;
    // The coefficients are compared exactly, without a tolerance: a difference in the last bit of
    // one of them makes the polynomials unequal, and so does a NaN.
    return m_coefficients == hpc->GetCoefficients();
}

std::string CalibrationPolynomialHPC::ToString() const {
    // The stream keeps its default precision of six significant digits, so 1234.56789 appears as
    // 1234.57. The dump is for reading and cannot restore the values.
    std::ostringstream os;
    os << "\tCalibrationPolynomialHPC[ " << std::endl;
    os << "\t\tc0 = " << GetC0() << ", c2 = " << GetC2() << ", global mass range = [" << GetMinMass() << ","
       << GetMaxMass() << "]" << std::endl;
    os << "\t\tparent mass = " << GetParentMass() << ", arg range = [" << GetMinArg() << "," << GetMaxArg() << "]"
       << std::endl;
    os << "\t\torder = " << GetOrder() << ", coefficients = (";
    const std::vector<double> coefficients = GetCoefficients();
    // The comma goes before every coefficient except the first, and an empty vector prints as a
    // bare pair of brackets.
    for (std::size_t i = 0; i < coefficients.size(); ++i)
        os << (i ? "," : "") << coefficients[i];
    os << ")" << std::endl;
    os << "\t] " << std::endl;
    return os.str();
}

// The block is appended to out with the use flag written as 0. It goes straight to writeBlock, so
// an empty vector does not get the fixed text that WriteHPCBlock would choose.
void CalibrationPolynomialHPC::Serialize(std::string& out) const {
    std::ostringstream os;
    writeBlock(*this, false, os);
    out += os.str();
}

// With no coefficients the use argument has no effect, because the fixed text carries bUse 0.
// Otherwise the flag is passed through to the block.
void WriteHPCBlock(const ICalibrationPolynomialHPC& polynomial, bool use, std::ostream& os) {
    if (polynomial.GetCoefficients().empty())
        WriteEmptyHPCBlock(os);
    else
        writeBlock(polynomial, use, os);
}

void WriteEmptyHPCBlock(std::ostream& os) {
    os << kEmptyHPCBlock;
    // The fixed text needs no precision, but setting it leaves the stream in the same state as
    // writeBlock does, so numbers the caller writes afterwards look alike on both routes.
    os << std::setprecision(18);
}

}}} // namespace mivo::calibration::Transformation
