// The TELM2 model: building the time and global functions from the prepared
// polynomial, the conversions, the mass range, the dump and both stored forms.
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM2.h"

#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/serialization/VectorSerialization.h"
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/MonotonicRange.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <vigra/polynomial.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Name under which both constructors fetch the logger, so a copy logs to the same place as the
// object it was made from.
const char* const kLoggerName = "mivo.calibration_core.Telm2Transformator";
// Sampling of the global correction's deviation, in mass units.
const double kGlobalSamplingStep = 10.0;
// With the step above this gives at most 1000 samples, at 0, 10, ... 9990, because InitData()
// leaves the limit itself out.
const double kGlobalSamplingLimit = 10000.0;

// Empty tag type that marks the slots of threadStart() in math::perThreadSlot; it carries no data.
struct LastRootTag {};

// The start value is in units of w = sqrt(m), so about 44.72 here stands for a mass of 2000.
double firstStartValue() {
    static const double start = std::sqrt(2000.0);
    return start;
}

// Loads coefficients and argument range of a polynomial into a function. A result of Init() other
// than 1 counts as failure. The function does not follow later changes of the polynomial by
// itself, so InitData() calls this again after each preparation.
void buildFunction(math::CFunction& function, const ICalibrationPolynomial& source) {
    const std::vector<double> bounds{source.GetMinArg(), source.GetMaxArg()};
    if (function.Init(math::CFunction::REAL_POLYNOM_X_DERIV_EXT, bounds, source.GetCoefficients()) != 1)
        MIVO_THROW(std::runtime_error("Telm2 InitData(): unexpected error."));
}

} // namespace

// The base class takes the inner model first, because SetPolynomial() ends in InitData(), which
// builds nothing while m_tof is empty.
CalibrationTransformatorTELM2::CalibrationTransformatorTELM2(ICalibrationPolynomialTELM2Ptr polynomial,
                                                             ICalibrationTransformatorPtr tof)
    : TelmTransformatorBase(tof), m_logger(logging::Logger::getLogger(kLoggerName)) {
    SetPolynomial(polynomial);
}

// The virtual bases are named because the most derived class initialises them; one left out would
// be default-constructed instead of copied. The cloned polynomial brings its derived coefficients
// along, so only the functions are rebuilt, without another preparation. m_lastRoot is left out on
// purpose of the list: its default construction gives the copy its own key.
CalibrationTransformatorTELM2::CalibrationTransformatorTELM2(const CalibrationTransformatorTELM2& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorTELM(other),
      ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other),
      TelmTransformatorBase(other), m_logger(logging::Logger::getLogger(kLoggerName)),
      m_polynomial(calibration::Clone<ICalibrationPolynomialTELM2>(other.m_polynomial)) {
    InitData();
}

// The clone is owned by a shared pointer from the start, which SerializeToBlob() and
// SerializeToString() need for shared_from_this().
boost::shared_ptr<ICloneable> CalibrationTransformatorTELM2::Clone() const {
    return boost::make_shared<CalibrationTransformatorTELM2>(*this);
}

ICalibrationConstantsFunctionalPtr CalibrationTransformatorTELM2::GetFunctionalConstants() const {
    logging::LogRecord(m_logger, logging::Level::WARN)
        << "GetFunctionalConstants(): the Telm2 transformator has no dedicated functional-constants object.";
    return m_tof->GetFunctionalConstants();
}

// Unlike the getter, which forwards to the inner model, the setter refuses and leaves the inner
// model as it is.
void CalibrationTransformatorTELM2::SetFunctionalConstants(const ICalibrationConstantsFunctionalPtr&) {
    MIVO_THROW(std::runtime_error("The Telm2 transformator has no dedicated functional-constants object."));
}

void CalibrationTransformatorTELM2::SetMeasurementModeInfo(const IMeasurementModeInfoPtr&) {
    MIVO_THROW(std::runtime_error("Telm2 transformator does not have measurement modes."));
}

void CalibrationTransformatorTELM2::SetCalibMode(const int& calibMode) {
    if (calibMode != 0)
        logging::LogRecord(m_logger, logging::Level::WARN)
            << "Telm2 CalibMode != 0 encountered. Entering possibly inconsistent and untested code paths.";
    m_calibMode = calibMode;
}

// Clones before preparing, so the caller's polynomial keeps its derived coefficients. A null
// pointer fails the cast just like a TELM1 polynomial, and both are refused before the held
// polynomial is replaced.
void CalibrationTransformatorTELM2::SetPolynomial(const ICalibrationPolynomialTELMPtr& polynomial) {
    const ICalibrationPolynomialTELM2Ptr telm2 = boost::dynamic_pointer_cast<ICalibrationPolynomialTELM2>(polynomial);
    if (!telm2)
        MIVO_THROW(std::invalid_argument("CalibrationTransformatorTELM2::SetPolynomial: not a TELM2 polynomial."));
    m_polynomial = calibration::Clone<ICalibrationPolynomialTELM2>(telm2);
    m_polynomial->PrepareForParentMass();
    InitData();
}

// Writes the one time and the one mass into two fields each, since getCurrentReferenceTime() reads
// the correction time and getCurrentParentMass() the measured parent mass. The setters must come
// before the preparation, which works from these values, and InitData() after it, or conversions
// would go on with the functions of the previous precursor.
void CalibrationTransformatorTELM2::setCurrentParentMass(double parentMass, double referenceTime) {
    m_polynomial->SetTelmTime(referenceTime);
    m_polynomial->SetCorrectionTime(referenceTime);
    m_polynomial->SetParentMass(parentMass);
    m_polynomial->SetMeasuredParentMass(parentMass);
    m_polynomial->PrepareForParentMass();
    InitData();
}

void CalibrationTransformatorTELM2::setInterpolationMode(int mode) {
    m_polynomial->SetInterpolationMode(mode);
    m_polynomial->PrepareForParentMass();
    InitData();
}

// Rebuilds all that the conversions read: reference time, time function T, global function G and
// search window. It expects a prepared polynomial and does not prepare one itself. It takes no
// lock, so it must not overlap with conversions on the same object in another thread.
void CalibrationTransformatorTELM2::InitData() {
    if (!m_polynomial || !m_tof)
        return;
    m_referenceTime = m_polynomial->GetCorrectionTime();
    if (!m_polynomial->GetIgnoreIndexBounds())
        logging::LogRecord(m_logger, logging::Level::WARN)
            << "InitData(): case 'IgnoreIndexBounds == false'. Should not occur in actual data. This case was never "
               "handled well.";
    const ICalibrationPolynomialSimplePtr time = m_polynomial->GetTelm2Polynomial();
    // Without coefficients there is no flight time to invert (no parent polynomial, say).
    if (time->GetCoefficients().empty())
        MIVO_THROW(std::runtime_error("Telm2 InitData(): the TELM2 polynomial has no coefficients."));
    // The arguments of T are w = sqrt(m), while the range helper works in masses. For arguments 10
    // to 50 the middle is 30, so the helper is asked about mass 900, and its answer is turned back
    // with sqrt before the comparison.
    const double middle = (time->GetMinArg() + time->GetMaxArg()) / 2.0;
    const std::pair<double, double> rising = polynomialMonotonicMassRange(middle * middle);
    // Only a warning: the model is still built when the monotonic range around the middle does not
    // reach beyond both ends of the argument range.
    if (std::sqrt(rising.first) >= time->GetMinArg() || time->GetMaxArg() >= std::sqrt(rising.second))
        logging::LogRecord(m_logger, logging::Level::WARN) << "Polynomial has local extrema inside boundaries.";
    buildFunction(m_timeFunction, *time);
    const ICalibrationPolynomialSimplePtr global = m_polynomial->GetMeasuredGlobalPolynomial();
    buildFunction(m_globalFunction, *global);

    // Reset first, so that a switch from a real correction to the identity leaves no old window
    // behind. At 0 RawToMass() skips the global inversion.
    m_globalWindow = 0.0;
    if (globalPolynomialEnabled()) {
        const double limit = std::min(kGlobalSamplingLimit, global->GetMaxArg());
        // Finds the largest distance between G(m) and m on the sampling grid. With a limit of 25
        // the samples are 0, 10 and 20; with a limit of 0 or less there are none and the window
        // stays 0.
        for (double m = 0.0; m < limit; m += kGlobalSamplingStep)
            m_globalWindow = std::max(m_globalWindow, std::fabs(m_globalFunction(m, 1) - m));
        // Margin for deviations between or beyond the samples: a largest sampled deviation of 0.05
        // gives a window of 0.2 to each side.
        m_globalWindow *= 4.0;
    }
}

// Copies the coefficients into a vigra polynomial, whose order is one less than their number:
// three coefficients give order 2. The list must not be empty, or the subtraction would wrap
// around; InitData() checks this before it calls.
std::pair<double, double> CalibrationTransformatorTELM2::polynomialMonotonicMassRange(double m) const {
    const std::vector<double> c = m_polynomial->GetTelm2Polynomial()->GetCoefficients();
    vigra::Polynomial<double> p(static_cast<unsigned int>(c.size() - 1), 1e-14);
    for (std::size_t i = 0; i < c.size(); ++i)
        p[static_cast<unsigned int>(i)] = c[i];
    return monotonicPolyShiftedSqrtRange(p, m, 0.0);
}

// Looks at the global polynomial as it was set, not at the one derived for the measured parent
// mass. The comparisons are exact: [0, 1, 0] is the identity, while [0, 1, 1e-9] counts as a
// correction.
bool CalibrationTransformatorTELM2::globalPolynomialEnabled() const {
    const std::vector<double> c = m_polynomial->GetGlobalPolynomial()->GetCoefficients();
    if (c.size() < 2)
        MIVO_THROW(std::runtime_error("Bad global-poly coefficients."));
    if (c[0] != 0.0 || c[1] != 1.0)
        return true;
    // The size check above makes begin() + 2 valid; with exactly two coefficients the range is
    // empty and the result is false.
    return std::any_of(c.begin() + 2, c.end(), [](double v) { return v != 0.0; });
}

// Returns a reference into the calling thread's slot, so RawToMass() can store its root there for
// the next call.
double& CalibrationTransformatorTELM2::threadStart() const {
    bool fresh = false;
    double& start = math::perThreadSlot<LastRootTag, double>(m_lastRoot, fresh);
    // The negated comparison also catches NaN, and the second one catches infinity. Either would
    // spoil the next search, so the slot falls back to the first start value.
    if (fresh || !(start >= 0.0) || start > std::numeric_limits<double>::max())
        start = firstStartValue();
    return start;
}

double CalibrationTransformatorTELM2::startValueOfThisThread() const { return threadStart(); }

// Goes from mass to G(mass), to w as its root, to T(w), and adds the reference time. With an
// identity G, mass 900 gives T(30) plus the reference time. The absolute value keeps the root
// real: a corrected mass of -4 gets the time of 4.
double CalibrationTransformatorTELM2::MassToRaw(double mass) const {
    return m_timeFunction(std::sqrt(std::fabs(m_globalFunction(mass, 1))), 1) + m_referenceTime;
}

double CalibrationTransformatorTELM2::RawToMass(double raw) const {
    const double y = raw - m_referenceTime;
    double& start = threadStart();
    bool ok = false;
    double residual = 0.0;
    const double w = m_timeFunction.Inverse(y, start, 0.0, std::numeric_limits<double>::max(), ok, residual);
    if (!ok)
        MIVO_THROW(std::runtime_error("Telm2 RawToMass: unable to invert polynomial."));
    // Stored only after a successful search, so a failed one cannot spoil the next start.
    // Neighbouring times have neighbouring roots, which keeps a sweep over a spectrum short.
    start = w;
    double m = w * w;
    // A window of 0 brackets nothing: the search would return m unchanged. A
    // search that does not converge is an error here, not a mass: its last
    // iterate would be handed out as if it were the answer.
    if (m_calibMode != 0 && m_globalWindow > 0.0) {
        // Looks for the mass whose corrected value is m. For m = 900 and a window of 0.2 the
        // bracket runs from 899.8 to 900.2.
        const double corrected = m_globalFunction.Inverse(m, m - m_globalWindow, m + m_globalWindow, ok, residual);
        if (!ok)
            MIVO_THROW(std::runtime_error("Telm2 RawToMass: unable to invert the global polynomial."));
        m = corrected;
    }
    return m;
}

// The argument is only checked, with 0 allowed; the result does not depend on it.
std::pair<double, double> CalibrationTransformatorTELM2::monotonicMassRange(double m0) const {
    if (globalPolynomialEnabled())
        MIVO_THROW(std::runtime_error("Telm2: monotonicMassRange() available only for disabled global polynomial."));
    if (m0 < 0.0)
        MIVO_THROW(std::runtime_error("m0 argument out of expected range."));
    return std::make_pair(0.0, std::numeric_limits<double>::infinity());
}

// Uses only the lower end of the request. The call through the interface is still virtual, so it
// ends in monotonicMassRange() with its two refusals.
std::pair<double, double> CalibrationTransformatorTELM2::usableMassRange(double first, double) const {
    return static_cast<const ICalibrationTransformator&>(*this).monotonicMassRange(first);
}

std::string CalibrationTransformatorTELM2::ToString() const {
    std::ostringstream os;
    os << "CalibrationTransformatorTELM2[ " << GetSerializationPrefix() << std::endl;
    if (m_tof)
        os << "\t" << m_tof->ToString() << std::endl;
    if (m_polynomial)
        os << m_polynomial->ToString();
    os << "]" << std::endl;
    return os.str();
}

void CalibrationTransformatorTELM2::SerializeToBlob(std::vector<unsigned char>& blob) const {
    wyrlegacy::CALIBRATION::Telm2CalibrationBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, shared_from_this());
    // Writes behind a copy of the bytes already present and swaps at the end, so an exception on
    // the way leaves the caller's blob unchanged.
    std::vector<unsigned char> out(blob);
    wyrlegacy::CALIBRATION::CalibBlobWriteAccess access(out);
    wyrlegacy::CALIBRATION::WriteBlock(access, block);
    blob.swap(out);
}

void CalibrationTransformatorTELM2::SerializeToString(std::string& text) const {
    SerializeTransformatorTemplate(shared_from_this(), text);
}

void CalibrationTransformatorTELM2::SerializeDataToString(std::string& text) const {
    std::ostringstream os;
    DumpData(os);
    DumpData(os);
    text += os.str();
}

// Writes the values in a fixed order, separated by blanks and without names, so a reader depends
// on position alone. The inner model is checked before any output.
void CalibrationTransformatorTELM2::DumpData(std::ostringstream& os) const {
    if (!boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(m_tof))
        MIVO_THROW(std::invalid_argument("CalibrationTransformatorTELM2::DumpData: the transformator is not serializable"));
    os << GetSerializationPrefix() << " ";
    SerializePraefixAndConstants(m_tof, os);
    // A double needs 17 significant digits to survive the way through text, so 18 are enough.
    os.precision(18);
    const ICalibrationPolynomialTELM2::PolynomialList& parents = m_polynomial->GetParentPolynomials();
    // The count goes first, because nothing else marks the end of the parent list.
    os << parents.size() << " ";
    for (const ICalibrationPolynomialSimplePtr& parent : parents)
        SerializePolynomialSimple(parent, os);
    SerializePolynomialSimple(m_polynomial->GetGlobalPolynomial(), os);
    SerializeVector(m_polynomial->GetVC0Coefficients(), os);
    os << m_polynomial->GetInterpolationMode() << " " << m_calibMode << " " << m_polynomial->GetTelmTime() << " "
       << m_polynomial->GetCorrectionTime() << " " << m_polynomial->GetMeasuredParentMass() << " ";
    SerializePolynomialSimple(m_polynomial->GetTelm2Polynomial(), os);
    SerializePolynomialSimple(m_polynomial->GetMeasuredGlobalPolynomial(), os);
    // The index range where the reader takes it (older texts carry the argument range there).
    os << m_polynomial->GetMinIndex() << " " << m_polynomial->GetMaxIndex() << " "
       << (m_polynomial->GetIgnoreIndexBounds() ? 1 : 0) << " " << 1 << " " << 1 << " " << m_calibMode << " ";
}

}}} // namespace mivo::calibration::Transformation
