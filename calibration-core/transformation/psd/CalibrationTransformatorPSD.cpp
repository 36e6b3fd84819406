// The PSD decorator: set-up of the apparent-mass range, the map and its inverse,
// the batches, the PSD block, the text data part and the dump.
#include "calibration-core/transformation/psd/CalibrationTransformatorPSD.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/Clone.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/policies/TransformationFunctors.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// The integer scan of the increase test covers at most this many apparent
// masses, so a damaged range cannot stall the set-up.
constexpr std::uint32_t kIncreaseScanLimit = 10000000u;

// Saturates instead of casting directly, because converting a double outside the target range is
// undefined in C++. NaN fails the first comparison and becomes 0, as negative values do.
std::uint32_t toUnsigned32(double v) {
    if (!(v > 0))
        return 0;
    if (v >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

// Zero has neither sign, so a residual of exactly 0 never counts as equal in sign to another one.
bool sameSign(double a, double b) { return (a < 0 && b < 0) || (a > 0 && b > 0); }

} // namespace

// The base has to hold the inner model before SetPolynomial runs, since the range set-up asks that
// model for the masses at the index borders.
CalibrationTransformatorPSD::CalibrationTransformatorPSD(const ICalibrationTransformatorPtr& decorated,
                                                         const ICalibrationPolynomialPSDPtr& polynomial)
    : MassCorrectingDecorator(decorated) {
    SetPolynomial(polynomial);
}

// The qualified calibration::Clone is needed because the member function Clone would hide the free
// one inside this class.
CalibrationTransformatorPSD::CalibrationTransformatorPSD(const CalibrationTransformatorPSD& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorDecorator(other), ICalibrationTransformatorPSD(other),
      ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other),
      MassCorrectingDecorator(CloneTransformator(other.GetDecoratedTransformator())), m_minIndex(other.m_minIndex),
      m_maxIndex(other.m_maxIndex), m_minAppMass(other.m_minAppMass), m_maxAppMass(other.m_maxAppMass),
      m_minAppMassValue(other.m_minAppMassValue), m_maxAppMassValue(other.m_maxAppMassValue),
      m_dLowDeriv(other.m_dLowDeriv), m_dHighDeriv(other.m_dHighDeriv), m_coefficients(other.m_coefficients),
      m_calibMode(other.m_calibMode), m_polynomial(calibration::Clone(other.m_polynomial)) {}

boost::shared_ptr<ICloneable> CalibrationTransformatorPSD::Clone() const {
    return boost::make_shared<CalibrationTransformatorPSD>(*this);
}

int CalibrationTransformatorPSD::GetCalibrationStrategy() const { return CalibrationStrategy::PSD; }

void CalibrationTransformatorPSD::SetMeasurementModeInfo(const IMeasurementModeInfoPtr&) {
    MIVO_THROW(std::runtime_error(
        "CalibrationTransformatorPSD::SetMeasurementModeInfo: PSD transformator does not have measurement modes."));
}

int CalibrationTransformatorPSD::GetPSDMode() const {
    if (m_polynomial)
        return m_polynomial->GetPSDMode();
    return GetDecoratedTransformator() ? 3 : 0;
}

// Horner's scheme in the square root of the mass. Coefficients 1, 2, 3 at mass 4 give s = 2 and
// the values 3, 8, 17, which is 1 + 2*2 + 3*4. Negative masses have no real root and yield 0.
double CalibrationTransformatorPSD::polynomialValue(double apparentMass) const {
    if (apparentMass < 0 || m_coefficients.empty())
        return 0.0;
    const double s = std::sqrt(apparentMass);
    double value = 0.0;
    for (std::size_t i = m_coefficients.size(); i-- > 0;)
        value = value * s + m_coefficients[i];
    return value;
}

// Outside the borders the map goes on as a straight line from the border value, so it has no jump
// there. With a value of 990 at an upper border of 1000 and a slope of 0.98, apparent mass 1010
// gives 990 + 10*0.98 = 999.8.
double CalibrationTransformatorPSD::ApparentMassToMass(double apparentMass) const {
    if (!m_polynomial)
        return apparentMass;
    if (apparentMass < m_minAppMass)
        return polynomialValue(m_minAppMass) + (apparentMass - m_minAppMass) * m_dLowDeriv;
    if (apparentMass > m_maxAppMass)
        return polynomialValue(m_maxAppMass) + (apparentMass - m_maxAppMass) * m_dHighDeriv;
    return polynomialValue(apparentMass);
}

// Returns the mapped mass and its derivative by the apparent mass. Outside the borders the slope
// is the stored one of that side, so the borders and slopes must be set up before the result means
// anything there.
std::pair<double, double> CalibrationTransformatorPSD::valueAndSlope(double x) const {
    if (x < m_minAppMass || x > m_maxAppMass)
        return std::make_pair(ApparentMassToMass(x), x >= m_minAppMass ? m_dHighDeriv : m_dLowDeriv);
    // The derivative of the square-root term contains x to the power -0.5, which grows without
    // bound towards 0, so tiny and negative arguments are cut off here.
    if (x <= 1e-32 || m_coefficients.empty())
        return std::make_pair(0.0, 0.0);
    double value = 0.0;
    double slope = 0.0;
    // Coefficients 1, 2, 3 at x = 4 give the value 17 and the slope 0.5*2*0.5 + 1*3*1 = 3.5.
    for (std::size_t i = 0; i < m_coefficients.size(); ++i) {
        const double half = static_cast<double>(i) * 0.5;
        value += m_coefficients[i] * std::pow(x, half);
        if (i >= 1)
            slope += half * m_coefficients[i] * std::pow(x, half - 1);
    }
    return std::make_pair(value, slope);
}

// Tests in three stages: the end values must rise strictly, neighbouring whole masses must not
// fall, and the slopes at the parent mass and both ends must not be negative. Equal neighbours and
// zero slopes pass. The first test is negated so that NaN also fails.
bool CalibrationTransformatorPSD::isIncreasingOn(double parentMass, double a, double b) const {
    if (!(ApparentMassToMass(a) < ApparentMassToMass(b)))
        return false;
    const double tb = std::trunc(b);
    // For a = 800.3 and b = 1000.7 this gives k = 801 and e = 999, so the scan compares pairs from
    // 801/802 up to 997/998.
    std::uint32_t e = tb == 0 ? 0u : toUnsigned32(tb - 1);
    std::uint32_t k = toUnsigned32(std::trunc(a + 1));
    // An interval too short for the scan passes on its end values alone, without the slope test.
    // This return also ensures that e is at least 1 below, so e - 1 cannot wrap.
    if (k >= e)
        return true;
    if (e - k > kIncreaseScanLimit)
        e = k + kIncreaseScanLimit;
    for (; k < e - 1; ++k) {
        if (ApparentMassToMass(k) > ApparentMassToMass(static_cast<double>(k) + 1))
            return false;
    }
    return !(valueAndSlope(parentMass).second < 0 || valueAndSlope(a).second < 0 || valueAndSlope(b).second < 0);
}

// The coefficients are copied here, so later changes to the shared polynomial reach the map only
// through another call of this method. They must be in place before setUpRange, which evaluates
// the map.
void CalibrationTransformatorPSD::SetPolynomial(const ICalibrationPolynomialPSDPtr& polynomial) {
    m_polynomial = polynomial;
    m_minIndex = 0.0;
    m_maxIndex = 0.0;
    m_coefficients.clear();
    if (!m_polynomial)
        return;
    m_minIndex = m_polynomial->GetMinArg();
    m_maxIndex = m_polynomial->GetMaxArg();
    m_coefficients = m_polynomial->GetCoefficients();
    setUpRange();
}

void CalibrationTransformatorPSD::setUpRange() {
    // The margin of 0.001 puts the masses of the two index borders just inside the range. A lower
    // mass of 0 therefore gives a border of -0.001.
    m_minAppMass = decorated().DIndexToMass(m_minIndex) - 0.001;
    m_maxAppMass = decorated().DIndexToMass(m_maxIndex) + 0.001;
    // Without a reference voltage above this threshold the range is neither narrowed nor given new
    // border slopes.
    if (m_polynomial->GetURefFull() > 1e-12) {
        const double pm = m_polynomial->GetParentMass();
        const double s = valueAndSlope(pm).second;
        // The full range stays if the map rises throughout or if its slope at the parent mass is
        // not positive. Otherwise a smaller rising range is grown around the parent mass.
        if (!(isIncreasingOn(pm, m_minAppMass, m_maxAppMass) || s <= 0)) {
            const double step = 0.05 * pm;
            // For a parent mass of 1000 the lower border starts at 800 and moves down by 50 at
            // most four times, to 600. If the test fails at 700, the step is taken back and 750
            // remains.
            double lo = 0.8 * pm;
            bool r = isIncreasingOn(pm, lo, pm);
            for (int steps = 0; r && steps < 4; ++steps) {
                lo -= step;
                r = isIncreasingOn(pm, lo, pm);
                if (!r)
                    lo += step;
            }
            // The upper border grows in the same way from the parent mass, to 1200 at most in that
            // example, but each test now covers the whole range from the lower border found
            // before.
            double hi = pm;
            r = isIncreasingOn(pm, lo, hi);
            for (int steps = 0; r && steps < 4; ++steps) {
                hi += step;
                r = isIncreasingOn(pm, lo, hi);
                if (!r)
                    hi -= step;
            }
            m_minAppMass = lo;
            m_maxAppMass = hi;
        }
        // The new borders must be stored first, because valueAndSlope answers points outside them
        // with the old slopes. Sampling happens slightly inside each border.
        m_dLowDeriv = valueAndSlope(m_minAppMass + 1e-6).second;
        m_dHighDeriv = valueAndSlope(m_maxAppMass - 1e-6).second;
    }
    // The inverse searches between these absolute values, so a lower border of -0.001 becomes
    // 0.001 and the search keeps off negative apparent masses.
    m_minAppMassValue = std::fabs(m_minAppMass);
    m_maxAppMassValue = std::fabs(m_maxAppMass);
}

// Solves ApparentMassToMass(x) = mass by Newton steps. A warm call first tries them freely from
// start and falls back to the bracketed search if that fails; a cold call ignores start. The
// tolerance is relative: 1e-7 for a mass of 1000.
double CalibrationTransformatorPSD::invert(double mass, double start, bool warm) const {
    double a = m_minAppMassValue;
    double b = m_maxAppMassValue;
    const double tolerance = mass * 1e-10;
    const auto residual = [this, mass](double x) { return ApparentMassToMass(x) - mass; };
    if (start < a || start > b)
        start = (a + b) / 2;
    double rA = residual(a);
    double rB = residual(b);
    if (warm) {
        double x = start;
        for (int iterations = 1;; ++iterations) {
            const double r = residual(x);
            if (std::fabs(r) <= tolerance)
                return x;
            const double slope = valueAndSlope(x).second;
            if (!(std::fabs(slope) > 1e-18))
                break;
            x -= r / slope;
            // Reaching a border or using up the steps ends only the free search; the bracketed one
            // below then starts from the untouched borders.
            if (x <= a || x >= b || iterations > 100)
                break;
        }
    }
    // Residuals of equal sign at both ends mean that the mass is not enclosed, so the border with
    // the smaller residual is the answer. With residuals 5 and 300 that is a.
    if (rA * rB > 0)
        return std::fabs(rA) < std::fabs(rB) ? a : b;
    // One bisection halves the bracket before the first Newton step of a cold call.
    if (!warm) {
        const double mid = (a + b) / 2;
        const double rm = residual(mid);
        if (sameSign(rA, rm)) {
            a = mid;
            rA = rm;
        } else {
            b = mid;
            rB = rm;
        }
    }
    double x = (a + b) / 2;
    // Each round tries a Newton step, replaces it by the midpoint if it leaves the bracket, and
    // then narrows the bracket. After 100 rounds the last x is returned even if the tolerance is
    // not met.
    for (int iterations = 0; std::fabs(residual(x)) > tolerance && iterations < 100; ++iterations) {
        const double slope = valueAndSlope(x).second;
        if (std::fabs(slope) > 1e-18)
            x -= residual(x) / slope;
        if (x <= a || x >= b)
            x = (a + b) / 2;
        if (rA * rB > 0) {
            x = std::fabs(rA) <= std::fabs(rB) ? a : b;
            break;
        }
        const double rx = residual(x);
        // The end whose residual has the sign of the new one moves to x, which keeps the solution
        // enclosed: with -5 at a and -2 at x, a moves up.
        if (sameSign(rx, rA)) {
            a = x;
            rA = rx;
        } else {
            b = x;
            rB = rx;
        }
    }
    return x;
}

double CalibrationTransformatorPSD::MassToApparentMass(double mass) const {
    if (!m_polynomial)
        return mass;
    return invert(mass, (m_minAppMass + m_maxAppMass) / 2, false);
}

void CalibrationTransformatorPSD::ApparentMassesToMasses(const std::vector<double>& apparentMasses,
                                                         std::vector<double>& masses) const {
    Functors::BatchTransformation([this](double a) { return ApparentMassToMass(a); }, apparentMasses, masses);
}

void CalibrationTransformatorPSD::ApparentMassesToMasses(std::vector<double>& values) const {
    Functors::BatchTransformation([this](double a) { return ApparentMassToMass(a); }, values);
}

void CalibrationTransformatorPSD::MassesToApparentMasses(std::vector<double>& values) const {
    if (!m_polynomial)
        return;
    // Works in place, so values[i - 1] already holds an apparent mass when element i needs its
    // start. Running the loop in another order or in parallel would feed it plain masses instead.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i == 0 ? MassToApparentMass(values[i]) : invert(values[i], values[i - 1], true);
}

void CalibrationTransformatorPSD::MassesToApparentMasses(const std::vector<double>& masses,
                                                         std::vector<double>& apparentMasses) const {
    apparentMasses = masses;
    MassesToApparentMasses(apparentMasses);
}

bool CalibrationTransformatorPSD::HasEqualCorrection(const ICalibrationTransformatorConstPtr& other) const {
    return hasEqualPolynomial<ICalibrationTransformatorPSD>(m_polynomial, other);
}

std::string CalibrationTransformatorPSD::ToString() const {
    std::ostringstream os;
    os << "CalibrationTransformatorPSD[ " << GetSerializationPrefix() << std::endl;
    if (GetDecoratedTransformator())
        os << "\t" << GetDecoratedTransformator()->ToString() << std::endl;
    if (m_polynomial)
        os << "\t" << m_polynomial->ToString() << std::endl;
    os << "\tPolynomial coefficients[";
    for (const double c : m_coefficients)
        os << c << ",";
    os << "\t] " << std::endl;
    os << "\t calibMode = " << m_calibMode << std::endl;
    os << "\t minIndex = " << m_minIndex << ", maxIndex = " << m_maxIndex << std::endl;
    os << "\t minAppMass = " << m_minAppMass << ", maxAppMass = " << m_maxAppMass << std::endl;
    os << "\t minAppMassValue = " << m_minAppMassValue << ", maxAppMassValue = " << m_maxAppMassValue << std::endl;
    os << "\t dLowDeriv = " << m_dLowDeriv << ", dHighDeriv = " << m_dHighDeriv << std::endl;
    os << "] " << std::endl;
    return os.str();
}

void CalibrationTransformatorPSD::SerializeToBlob(std::vector<unsigned char>& blob) const {
    const ICalibrationTransformatorConstPtr self = shared_from_this();
    wyrlegacy::CALIBRATION::PSDCalibrationBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, self);
    // Writing goes to a copy that is swapped in at the end, so an exception leaves the caller's
    // blob unchanged.
    std::vector<unsigned char> out(blob);
    wyrlegacy::CALIBRATION::CalibBlobWriteAccess access(out);
    wyrlegacy::CALIBRATION::WriteBlock(access, block);
    blob.swap(out);
}

// Without a fast polynomial, including none at all, the mode is written as 0 and no polynomial
// text follows, even where GetPSDMode reports 3. The text is appended last, so an exception adds
// nothing to it.
void CalibrationTransformatorPSD::SerializeDataToString(std::string& text) const {
    const ICalibrationPolynomialPSDFASTPtr fast =
        boost::dynamic_pointer_cast<ICalibrationPolynomialPSDFAST>(m_polynomial);
    std::string polynomialText;
    if (fast) {
        const ICalibrationSerializationConstantsPtr serializable =
            boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(fast);
        if (!serializable)
            MIVO_THROW(std::invalid_argument("CalibrationTransformatorPSD::SerializeDataToString: fastPolynomial is "
                                             "not of type ICalibrationSerializationConstantsPtr"));
        serializable->Serialize(polynomialText);
    }
    std::ostringstream os;
    for (int copy = 0; copy < 2; ++copy) {
        os << GetSerializationPrefix() << " ";
        SerializePraefixAndConstants(GetDecoratedTransformator(), os);
        // No separator stands before the calibration mode because the text written by
        // CalibrationPolynomialPSDFAST already ends with a blank.
        os << (fast ? 2 : 0) << " " << polynomialText << m_calibMode << " ";
    }
    text += os.str();
}

}}} // namespace mivo::calibration::Transformation
