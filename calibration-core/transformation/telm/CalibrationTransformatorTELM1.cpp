// The TELM1 model: building the mass function from the prepared polynomial,
// evaluating and inverting it, its dump and its two stored forms.
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM1.h"

#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Converts between raw flight time and mass through a function built from a prepared TELM1
// polynomial, and writes the model as a blob or text. SetPolynomial must come first: it clones and
// prepares the polynomial, then InitData builds the function and the time bracket used for
// inversion. Evaluation subtracts the correction time from the raw value, and inversion adds it
// back. The bracket ends are atomics because the const MassToRaw may widen them while other
// threads read them.
const double kSearchLimit = 1e20;

[[noreturn]] void notImplemented() { throw std::runtime_error("Not implemented yet."); }

// Moves end outward to candidate unless another thread has already moved it further.
template <class Wider>
void storeWider(std::atomic<double>& end, double candidate, Wider wider) {
    // Relaxed ordering is enough, as each end stands alone and publishes no other data.
    double current = end.load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the test runs again against the other thread's value;
    // the loop ends once the candidate is stored or is no longer wider.
    while (wider(candidate, current) && !end.compare_exchange_weak(current, candidate, std::memory_order_relaxed)) {
    }
}

} // namespace

// The base receives tof before SetPolynomial runs, because InitData needs it to turn indices into
// times.
CalibrationTransformatorTELM1::CalibrationTransformatorTELM1(ICalibrationPolynomialTELM1Ptr polynomial,
                                                             ICalibrationTransformatorPtr tof)
    : TelmTransformatorBase(tof) {
    SetPolynomial(polynomial);
}

// The built function is copied along with the bracket, including any widening, so the copy can
// convert without another preparation. Atomics cannot be copied, hence the reads through the
// getters.
CalibrationTransformatorTELM1::CalibrationTransformatorTELM1(const CalibrationTransformatorTELM1& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorTELM(other),
      ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other),
      TelmTransformatorBase(other), m_polynomial(calibration::Clone<ICalibrationPolynomialTELM1>(other.m_polynomial)),
      m_function(other.m_function), m_correctionTime(other.m_correctionTime), m_minTime(other.GetMinTime()),
      m_maxTime(other.GetMaxTime()) {}

boost::shared_ptr<ICloneable> CalibrationTransformatorTELM1::Clone() const {
    return boost::make_shared<CalibrationTransformatorTELM1>(*this);
}

void CalibrationTransformatorTELM1::SetMeasurementModeInfo(const IMeasurementModeInfoPtr&) {
    MIVO_THROW(std::runtime_error(
        "CalibrationTransformatorTELM::SetMeasurementModeInfo: TELM transformator does not have measurement modes."));
}

void CalibrationTransformatorTELM1::SetPolynomial(const ICalibrationPolynomialTELMPtr& polynomial) {
    const ICalibrationPolynomialTELM1Ptr telm1 = boost::dynamic_pointer_cast<ICalibrationPolynomialTELM1>(polynomial);
    // A null pointer fails the cast too and is refused here, before the current polynomial is
    // replaced.
    if (!telm1)
        MIVO_THROW(std::invalid_argument("CalibrationTransformatorTELM1::SetPolynomial: not a TELM1 polynomial."));
    // Preparation changes the polynomial, so it works on a private clone and the caller's object
    // stays as it was. InitData reads the derived coefficients and therefore has to come last.
    m_polynomial = calibration::Clone<ICalibrationPolynomialTELM1>(telm1);
    m_polynomial->PrepareForParentMass();
    InitData();
}

void CalibrationTransformatorTELM1::InitData() {
    if (!m_polynomial || !m_tof)
        return;
    // Exponents 0/1 and 1/2: sum c_i x^(i/2).
    const std::vector<int> parameters{0, 1, 1, 2};
    const std::vector<double> bounds{m_polynomial->GetMinCalibTime(), m_polynomial->GetMaxCalibTime()};
    // Init reports success as 1; any other result is treated as failure.
    if (m_function.Init(math::CFunction::REAL_POLYNOM_X_DERIV_EXT, bounds, m_polynomial->GetCoefficients(),
                        parameters) != 1)
        MIVO_THROW(std::runtime_error("Telm1 InitData(): unexpected error."));
    m_correctionTime = m_polynomial->GetCorrectionTime();
    // The bracket is in corrected time, with a margin of one unit at each end: raw limits 5000 and
    // 90000 with a correction of 20 give 4979 and 89981. Storing it discards earlier widening.
    m_minTime.store(m_tof->IndexToRaw(m_polynomial->GetMinIndex()) - m_correctionTime - 1.0);
    m_maxTime.store(m_tof->IndexToRaw(m_polynomial->GetMaxIndex()) - m_correctionTime + 1.0);
}

// Relies on mass rising with time. Each end moves outward only while the mass keeps changing in
// the right direction, and the wider bracket is kept for later calls.
void CalibrationTransformatorTELM1::widenBracket(double mass) const {
    double x = GetMaxTime();
    double fx = massOf(x);
    while (mass > fx && x < kSearchLimit) {
        // Doubles the time, so 100000 goes to 200000 and then 400000; from 1 or below it jumps by
        // 1000, since doubling zero would not move.
        const double next = x + (x > 1.0 ? x : 1000.0);
        const double fNext = massOf(next);
        // Stops before a turning point or a NaN gets into the bracket, where the inversion could
        // no longer count on a rising function.
        if (!(fNext > fx))
            break;
        storeWider(m_maxTime, next, [](double a, double b) { return a > b; });
        x = next;
        fx = fNext;
    }
    x = GetMinTime();
    fx = massOf(x);
    while (fx > mass && x > 0.0) {
        // Halves down to 1 and then goes to 0, as in 4, 2, 1, 0. It stops there because the
        // half-power terms have no real value for negative times.
        const double next = x > 1.0 ? x * 0.5 : 0.0;
        const double fNext = massOf(next);
        if (!(fNext < fx))
            break;
        storeWider(m_minTime, next, [](double a, double b) { return a < b; });
        x = next;
        fx = fNext;
    }
}

double CalibrationTransformatorTELM1::MassToRaw(double mass) const {
    // Without the ignore flag the bracket stays at the index range, and a mass that cannot be
    // inverted within it ends in the exception below.
    if (m_polynomial->GetIgnoreIndexBounds())
        widenBracket(mass);
    bool ok = false;
    double residual = 0.0;
    const double x = m_function.Inverse(mass, GetMinTime(), GetMaxTime(), ok, residual);
    if (!ok)
        MIVO_THROW(std::runtime_error("Telm1 MassToRaw: unable to invert polynomial."));
    return x + m_polynomial->GetCorrectionTime();
}

double CalibrationTransformatorTELM1::RawToMass(double raw) const {
    return massOf(raw - m_polynomial->GetCorrectionTime());
}

double CalibrationTransformatorTELM1::IndexToMass(int index) const {
    // The sum is formed in double, so the largest int does not overflow; index 7 becomes 7.5 and
    // truncates back to 7.
    return DIndexToMass(static_cast<double>(saturatingTruncateToInt(index + 0.5)));
}

void CalibrationTransformatorTELM1::setCurrentParentMass(double, double) { notImplemented(); }
double CalibrationTransformatorTELM1::getCurrentParentMass() const { notImplemented(); }
double CalibrationTransformatorTELM1::getCurrentReferenceTime() const { notImplemented(); }
void CalibrationTransformatorTELM1::setInterpolationMode(int) { notImplemented(); }
int CalibrationTransformatorTELM1::getInterpolationMode() const { notImplemented(); }

std::string CalibrationTransformatorTELM1::ToString() const {
    std::ostringstream os;
    os << "CalibrationTransformatorTELM1[ " << GetSerializationPrefix() << std::endl;
    if (m_tof)
        os << "\t" << m_tof->ToString();
    if (m_polynomial)
        os << "\t" << m_polynomial->ToString();
    os << "] " << std::endl;
    return os.str();
}

void CalibrationTransformatorTELM1::SerializeToBlob(std::vector<unsigned char>& blob) const {
    wyrlegacy::CALIBRATION::TelmCalibrationBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, shared_from_this());
    // Writing goes to a copy that is swapped in at the end, so an exception on the way leaves the
    // caller's blob unchanged. shared_from_this needs the object to be owned by a shared pointer.
    std::vector<unsigned char> out(blob);
    wyrlegacy::CALIBRATION::CalibBlobWriteAccess access(out);
    wyrlegacy::CALIBRATION::WriteBlock(access, block);
    blob.swap(out);
}

void CalibrationTransformatorTELM1::SerializeToString(std::string& text) const {
    SerializeTransformatorTemplate(shared_from_this(), text);
}

void CalibrationTransformatorTELM1::SerializeDataToString(std::string& text) const {
    std::ostringstream os;
    os << GetSerializationPrefix() << " ";
    SerializePraefixAndConstants(m_tof, os);
    // Text output is a separate interface, so the polynomial is asked for it at run time; one
    // without it adds nothing.
    const boost::shared_ptr<ICalibrationSerializationConstants> polynomialText =
        boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(m_polynomial);
    if (polynomialText) {
        std::string polynomial;
        polynomialText->Serialize(polynomial);
        os << polynomial;
    }
    // Appended in one step after everything has been formatted; text already in the string is
    // kept.
    text += os.str();
}

}}} // namespace mivo::calibration::Transformation
