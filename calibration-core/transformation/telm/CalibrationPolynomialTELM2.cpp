// The TELM2 polynomial: preparation for the measured parent mass with the three
// interpolation modes, deep copy, equality and dump.
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"

#include "calibration-core/Clone.h"
#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Derives two polynomials for a measured parent mass from calibrated ones, and copies, compares
// and dumps the object that holds them. Callers set the parents, the global polynomial, the VC0
// coefficients, the mode and the measured mass first and then call PrepareForParentMass, since the
// setters recompute nothing. Preparation rescales the nearest parent, may overwrite its constant
// with the VC0 value, and then blends linearly in mode 0 or passes two unscaled parents to the
// telm2 functions in mode 10. Neighbours are found by position, so the parent list has to be in
// ascending mass order.
const char* const kLoggerName = "mivo.calibration_core.CalibrationPolynomialTELM2";
const char* const kTransformatorLoggerName = "mivo.calibration_core.Telm2Transformator";
const double kSmallestMass = 1e-12;
const double kThreeEpsilon = 6.661338147750939e-16;

// source rescaled to the mass m into target: w stretched by sqrt(m/Mp), time by the same factor.
void rescaleParent(const ICalibrationPolynomial& source, double m, ICalibrationPolynomialSimple& target) {
    const double mp = source.GetParentMass();
    // The negated comparison refuses NaN masses too. On refusal the target is left untouched.
    if (!(mp > kSmallestMass && m > kSmallestMass))
        return;
    const double s = std::sqrt(m / mp);
    const double step = std::sqrt(mp / m);
    std::vector<double> q = source.GetCoefficients();
    // Coefficient i ends up as c_i * s^(1-i). For Mp = 1000 and m = 4000, s is 2 and step is 0.5,
    // so the factors run 2, 1, 0.5: the constant doubles, the linear term stays and the quadratic
    // one halves.
    double factor = s;
    for (double& c : q) {
        c *= factor;
        factor *= step;
    }
    // The limits are w values and stretch with the same s; in the example above [10, 60] becomes
    // [20, 120].
    target.SetMinArg(source.GetMinArg() * s);
    target.SetMaxArg(source.GetMaxArg() * s);
    target.SetParentMass(m);
    target.SetCoefficients(q);
}

// The global polynomial's argument is a mass: it scales linearly with m.
void rescaleGlobal(const ICalibrationPolynomial& source, double m, ICalibrationPolynomialSimple& target) {
    const double mg = source.GetParentMass();
    if (!(mg > kSmallestMass && m > kSmallestMass))
        return;
    const double ratio = m / mg;
    std::vector<double> g = source.GetCoefficients();
    // Same pattern as for a parent, without the square root: from Mg = 1000 to m = 2000 the
    // factors are 2, 1, 0.5 and the argument limits double.
    double factor = ratio;
    for (double& c : g) {
        c *= factor;
        factor *= mg / m;
    }
    target.SetMinArg(ratio * source.GetMinArg());
    target.SetMaxArg(ratio * source.GetMaxArg());
    target.SetParentMass(m);
    target.SetCoefficients(g);
}

// Equal masses are refused along with swapped ones, because the interpolation position would
// otherwise divide by zero. A valid m2 needs no lower limit of its own, as it already exceeds m1.
void checkInterpolationMasses(double m1, double m2, double m) {
    if (m1 >= m2)
        MIVO_THROW(std::invalid_argument("Parent mass M2 must be greater than M1."));
    // The interpolation divides by sqrt(M) and weighs by sqrt(M1/M).
    if (!(m1 > kSmallestMass) || !(m > kSmallestMass))
        MIVO_THROW(std::invalid_argument(
            "Interpolation mode 10 needs parent masses and a measured parent mass greater than 1e-12."));
}

// Two empty pointers count as equal, and an empty one differs from a set one, so IsEqual can pass
// optional polynomials without checking them first.
bool samePolynomial(const ICalibrationPolynomialSimplePtr& a, const ICalibrationPolynomialSimplePtr& b) {
    if (!a || !b)
        return !a && !b;
    return a->IsEqual(b);
}

} // namespace

namespace telm2 {

// Takes the parents' coefficients as calibrated, not rescaled, and does the mass scaling itself
// through b1 and b2. At m = m1 the result is c1 and at m = m2 it is c2.
std::vector<double> interpolateVaskPrototype(double m1, const std::vector<double>& c1, double m2,
                                             const std::vector<double>& c2, double m) {
    checkInterpolationMasses(m1, m2, m);
    // For masses 100 and 400 and m = 225 this is (15 - 10) / (20 - 10) = 0.5. Below m1 it turns
    // negative and above m2 it exceeds 1, which gives the extrapolation.
    const double l = (std::sqrt(m) - std::sqrt(m1)) / (std::sqrt(m2) - std::sqrt(m1));
    const double b1 = std::sqrt(m1 / m);
    const double b2 = std::sqrt(m2 / m);
    // The longer vector sets the length; coefficients the shorter one lacks count as zero.
    std::vector<double> r(std::max(c1.size(), c2.size()), 0.0);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const double e = static_cast<double>(i);
        const double a = i < c1.size() ? c1[i] : 0.0;
        const double b = i < c2.size() ? c2[i] : 0.0;
        // With the masses above, b1 is 2/3 and b2 is 4/3, so the constants are averaged plainly
        // while the linear terms get weights 1/3 and 2/3.
        r[i] = std::pow(b1, e) * (1.0 - l) * a + std::pow(b2, e) * l * b;
    }
    return r;
}

std::pair<double, double> interpolateVaskPrototypeMinMaxArg(double m1, std::pair<double, double> range1, double m2,
                                                            std::pair<double, double> range2, double m) {
    checkInterpolationMasses(m1, m2, m);
    // Each range is brought to the mass m before they are intersected. For masses 100 and 400 and
    // m = 225 the factors are 1.5 and 0.75, so [10, 20] and [20, 60] become [15, 30] and [15, 45],
    // with [15, 30] in common.
    const double s1 = std::sqrt(m / m1);
    const double s2 = std::sqrt(m / m2);
    const double lo1 = range1.first * s1;
    const double hi1 = range1.second * s1;
    const double lo = std::max(lo1, range2.first * s2);
    const double hi = std::min(hi1, range2.second * s2);
    // Ranges that merely touch count as having nothing in common and take the fallback below.
    if (lo < hi)
        return std::make_pair(lo, hi);
    static const logging::Logger logger = logging::Logger::getLogger(kTransformatorLoggerName);
    logging::logFormatted(logger, logging::Level::WARN,
                          "Strange calibration. Can't determine a common w range during interpolation. Using that of "
                          "the first polynomial at M=%e",
                          m1);
    return std::make_pair(lo1, hi1);
}

} // namespace telm2

// The two derived polynomials must exist from the start: preparation writes into them and ToString
// dereferences them without a check.
CalibrationPolynomialTELM2::CalibrationPolynomialTELM2()
    : CalibrationPolynomialRange(0.0, 0.0, 0.0), m_logger(logging::Logger::getLogger(kLoggerName)),
      m_globalPolynomial(createDefaultPolynomialSimple()), m_telm2Polynomial(createDefaultPolynomialSimple()),
      m_measuredGlobalPolynomial(createDefaultPolynomialSimple()) {}

// The virtual bases have to be named here because the most derived class initialises them.
// enable_shared_from_this is default-constructed so that the copy gets its own ownership instead
// of the source's.
CalibrationPolynomialTELM2::CalibrationPolynomialTELM2(const CalibrationPolynomialTELM2& other)
    : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
      ICalibrationPolynomialSimple(other), ICalibrationPolynomialTELM(other), ICalibrationPolynomialTELM2(other),
      TelmPolynomialFields(other), CalibrationPolynomialRange(other), m_logger(logging::Logger::getLogger(kLoggerName)),
      m_globalPolynomial(calibration::Clone<ICalibrationPolynomialSimple>(other.m_globalPolynomial)), m_interpolationMode(other.m_interpolationMode),
      m_measuredParentMass(other.m_measuredParentMass), m_telm2Polynomial(calibration::Clone<ICalibrationPolynomialSimple>(other.m_telm2Polynomial)),
      m_measuredGlobalPolynomial(calibration::Clone<ICalibrationPolynomialSimple>(other.m_measuredGlobalPolynomial)),
      m_vc0Coefficients(other.m_vc0Coefficients) {
    m_parentPolynomials.reserve(other.m_parentPolynomials.size());
    for (const ICalibrationPolynomialSimplePtr& parent : other.m_parentPolynomials)
        m_parentPolynomials.push_back(calibration::Clone<ICalibrationPolynomialSimple>(parent));
}

boost::shared_ptr<ICloneable> CalibrationPolynomialTELM2::Clone() const {
    return boost::make_shared<CalibrationPolynomialTELM2>(*this);
}

// Copies the pointers only, so the parents stay shared with the caller. GetParentPolynomials
// returns a reference to the member, hence the test for being handed that same list.
void CalibrationPolynomialTELM2::SetParentPolynomials(const PolynomialList& parents) {
    if (&parents != &m_parentPolynomials)
        m_parentPolynomials = parents;
}

void CalibrationPolynomialTELM2::PrepareForParentMass() {
    const double m = m_measuredParentMass;
    logging::LogRecord(m_logger, logging::Level::TRACE) << "Preparing for parent mass = " << m;
    // Without parents nothing is derived, not even the global polynomial, and earlier results
    // stay.
    if (m_parentPolynomials.empty())
        return;

    // Linear search for the parent closest in mass; on a tie the earlier one wins because the
    // comparison is strict.
    std::size_t k = 0;
    for (std::size_t i = 1; i < m_parentPolynomials.size(); ++i)
        if (std::fabs(m_parentPolynomials[i]->GetParentMass() - m) <
            std::fabs(m_parentPolynomials[k]->GetParentMass() - m))
            k = i;
    const double mk = m_parentPolynomials[k]->GetParentMass();
    rescaleParent(*m_parentPolynomials[k], m, *m_telm2Polynomial);
    if (m_globalPolynomial)
        rescaleGlobal(*m_globalPolynomial, m, *m_measuredGlobalPolynomial);

    // The VC0 value is a polynomial in sqrt(m): coefficients {2, 0.5} at m = 100 give 2 + 0.5 * 10
    // = 7.
    double v = 0.0;
    const bool useVC0 = !m_vc0Coefficients.empty();
    if (useVC0) {
        const double w = std::sqrt(m);
        double power = 1.0;
        for (const double e : m_vc0Coefficients) {
            v += e * power;
            power *= w;
        }
        // Mode 3 keeps the rescaled parent's own constant; the other modes take the VC0 value
        // here.
        if (m_interpolationMode != 3) {
            std::vector<double> t = m_telm2Polynomial->GetCoefficients();
            if (t.empty())
                t.push_back(0.0);
            t[0] = v;
            m_telm2Polynomial->SetCoefficients(t);
        }
    }

    if (m_parentPolynomials.size() > 1) {
        const std::size_t last = m_parentPolynomials.size() - 1;
        // inside tells whether m lies between two parents; j is the neighbour on the far side of
        // m, or the only adjacent parent when m is beyond the end of the list. With parents at
        // 1000, 2000 and 3000, m = 2200 gives k = 1, j = 2 inside, while m = 3500 gives k = 2, j =
        // 1 outside.
        bool inside = false;
        std::size_t j = 0;
        if (m > mk) {
            inside = k != last;
            j = inside ? k + 1 : k - 1;
        } else {
            inside = k > 0;
            j = inside ? k - 1 : 1;
        }
        if (m_interpolationMode == 0 && inside) {
            // Mode 0 does not extrapolate: outside the parents the rescaled nearest one stands.
            // Inside, the neighbour is rescaled to m as well, so that both coefficient sets refer
            // to the same mass.
            CalibrationPolynomialSimple q;
            rescaleParent(*m_parentPolynomials[j], m, q);
            const double mj = m_parentPolynomials[j]->GetParentMass();
            // Linear in mass, and it works for a neighbour on either side: mk = 2000, mj = 3000
            // and m = 2200 give 0.2. At m = mk it is 0 and the nearest parent is unchanged.
            const double w = (m - mk) / (mj - mk);
            const std::vector<double> qc = q.GetCoefficients();
            std::vector<double> t = m_telm2Polynomial->GetCoefficients();
            // Polynomials of different length are not blended; the nearest parent's coefficients
            // then remain.
            if (qc.size() == t.size())
                for (std::size_t i = 0; i < t.size(); ++i)
                    t[i] = w * qc[i] + (1.0 - w) * t[i];
            // Blending has mixed the neighbour's constant into t[0], so the VC0 value must be put
            // back.
            if (useVC0 && !t.empty())
                t[0] = v;
            m_telm2Polynomial->SetCoefficients(t);
        } else if (m_interpolationMode == 10 && std::fabs(mk - m) > mk * kThreeEpsilon) {
            // The lower position supplies M1, which the telm2 functions require to be the smaller
            // mass.
            const ICalibrationPolynomialSimple& p1 = *m_parentPolynomials[std::min(k, j)];
            const ICalibrationPolynomialSimple& p2 = *m_parentPolynomials[std::max(k, j)];
            const std::vector<double> c = telm2::interpolateVaskPrototype(
                p1.GetParentMass(), p1.GetCoefficients(), p2.GetParentMass(), p2.GetCoefficients(), m);
            const std::pair<double, double> range = telm2::interpolateVaskPrototypeMinMaxArg(
                p1.GetParentMass(), std::make_pair(p1.GetMinArg(), p1.GetMaxArg()), p2.GetParentMass(),
                std::make_pair(p2.GetMinArg(), p2.GetMaxArg()), m);
            // Coefficients and range are both computed before the first setter runs, so an
            // exception cannot leave a half-updated polynomial.
            m_telm2Polynomial->SetCoefficients(c);
            m_telm2Polynomial->SetMinArg(range.first);
            m_telm2Polynomial->SetMaxArg(range.second);
        }
    }
    logging::LogRecord(m_logger, logging::Level::TRACE) << "Polynomial after interpolation: "
                                                         << m_telm2Polynomial->ToString();
}

// Compares through the interface, derived polynomials included, so preparing only one of two equal
// objects can make them differ. The plain coefficient vector takes no part, which lets a copy,
// where it starts empty, still match.
bool CalibrationPolynomialTELM2::IsEqual(const ICalibrationPolynomialPtr& other) const {
    const ICalibrationPolynomialTELM2Ptr o = boost::dynamic_pointer_cast<ICalibrationPolynomialTELM2>(other);
    if (!o)
        return false;
    using Constants::nearlyEqual;
    // Scalars are compared with a tolerance, but the VC0 coefficients must match exactly.
    if (!nearlyEqual(m_parentMass, o->GetParentMass()) || !nearlyEqual(m_minArg, o->GetMinArg()) ||
        !nearlyEqual(m_maxArg, o->GetMaxArg()) || m_interpolationMode != o->GetInterpolationMode() ||
        !samePolynomial(m_globalPolynomial, o->GetGlobalPolynomial()) || !nearlyEqual(m_telmTime, o->GetTelmTime()) ||
        !nearlyEqual(m_correctionTime, o->GetCorrectionTime()) ||
        !nearlyEqual(m_measuredParentMass, o->GetMeasuredParentMass()) ||
        !samePolynomial(m_telm2Polynomial, o->GetTelm2Polynomial()) ||
        !samePolynomial(m_measuredGlobalPolynomial, o->GetMeasuredGlobalPolynomial()) ||
        m_minIndex != o->GetMinIndex() || m_maxIndex != o->GetMaxIndex() ||
        m_ignoreIndexBounds != o->GetIgnoreIndexBounds() || m_vc0Coefficients != o->GetVC0Coefficients())
        return false;
    const PolynomialList& theirs = o->GetParentPolynomials();
    if (theirs.size() != m_parentPolynomials.size())
        return false;
    // Parents are compared position by position, so the same parents in another order are unequal.
    for (std::size_t i = 0; i < theirs.size(); ++i)
        if (!samePolynomial(m_parentPolynomials[i], theirs[i]))
            return false;
    return true;
}

std::string CalibrationPolynomialTELM2::ToString() const {
    std::ostringstream os;
    os << "\tCalibrationPolynomialTELM2[ " << std::endl;
    os << "\t\tPolynomial coefficients[";
    for (const double c : m_coefficients)
        os << c << ",";
    os << "] " << std::endl;
    os << "\t\tVC0 coefficients[";
    for (const double c : m_vc0Coefficients)
        os << c << ",";
    os << "]" << std::endl;
    os << "\t\tInterpolation mode = " << m_interpolationMode << std::endl;
    // The global polynomial and the parents come from setters and may be null, so they are
    // checked; the derived polynomials have no setter.
    os << "\t\tGlobal polynomial[ " << std::endl
       << (m_globalPolynomial ? m_globalPolynomial->ToString() : std::string()) << "\t\t] " << std::endl;
    os << "\t\tParent polynomials[ " << std::endl;
    for (const ICalibrationPolynomialSimplePtr& parent : m_parentPolynomials)
        os << (parent ? parent->ToString() : std::string());
    os << "\t\t] " << std::endl;
    os << "\t\tTELM2 polynomial[ " << std::endl << m_telm2Polynomial->ToString() << "\t\t] " << std::endl;
    os << "\t\tMeasured global polynomial[ " << std::endl
       << m_measuredGlobalPolynomial->ToString() << "\t\t] " << std::endl;
    os << "\t\tMeasured parent mass = " << m_measuredParentMass << ", Arg range = [" << m_minArg << "," << m_maxArg
       << "]" << std::endl;
    os << "\t\tidx range = [" << m_minIndex << "," << m_maxIndex << "] ignore? "
       << (m_ignoreIndexBounds ? "yes" : "no") << std::endl;
    os << "\t\tparent mass = " << m_parentMass << ", correction time  = " << m_correctionTime
       << ", telm time = " << m_telmTime << std::endl;
    os << "\t] " << std::endl;
    return os.str();
}

}}} // namespace mivo::calibration::Transformation
