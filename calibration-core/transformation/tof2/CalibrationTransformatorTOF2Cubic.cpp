// The cubic TOF2 model's mass ranges: the exact monotonic range of the cubic,
// the range its approximate inverse serves, and the exact inverse those need.
// None of this runs in the batch conversions.
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"

#include <boost/pointer_cast.hpp>
#include <vigra/eigensystem.hxx>

#include <algorithm>
#include <cfloat>
#include <complex>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Finds the masses for which the cubic TOF2 model can be used although its inverse is approximate.
// usableMassRange intersects the monotonic ranges of the cubic and of its quadratic part, maps
// them to the flight times both reach, and returns to masses through the exact roots of the cubic.
// It then trims the ends and, given an error bound, moves the upper end to where the round-trip
// error meets it. The helpers keep no state between calls; each reads the constants anew through
// flightTime.
const char* const kLoggerName = "mivo.calibration_core.CalibrationTransformatorTOF2Cubic";

std::string rangeText(const std::pair<double, double>& range) {
    std::ostringstream os;
    os << "[ " << range.first << " / " << range.second << " ]";
    return os.str();
}

// Looked up once: every model made or copied holds it.
const logging::Logger& cubicLogger() {
    static const logging::Logger logger = logging::Logger::getLogger(kLoggerName);
    return logger;
}

} // namespace

CalibrationTransformatorTOF2Cubic::CalibrationTransformatorTOF2Cubic(ICalibrationConstantsFunctionalTOF2Ptr functional,
                                                                     ICalibrationConstantsPhysicalTOFPtr physical)
    : TimeOfFlightTransformator(functional, physical, 3), m_logger(cubicLogger()) {}

CalibrationTransformatorTOF2Cubic::CalibrationTransformatorTOF2Cubic(const ICalibrationConstantsFunctionalPtr& functional,
    const ICalibrationConstantsPhysicalPtr& physical, KeepConstants)
    : TimeOfFlightTransformator(functional, physical, 3, KeepConstants()), m_logger(cubicLogger()) {}

CalibrationTransformatorTOF2Cubic::CalibrationTransformatorTOF2Cubic(const CalibrationTransformatorTOF2Cubic& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationSerializationTransformators(other),
      TimeOfFlightTransformator(other, 3), m_logger(cubicLogger()) {}

std::pair<double, double> CalibrationTransformatorTOF2Cubic::monotonicMassRange(double mass) const {
    return flightTimeMonotonicRange(mass, 3, false);
}

// Evaluates the flight time without its cubic term. With c0 = 1, c1 = 10, c2 = 0.5 and dm = 0,
// mass 400 gives s = 20 and (20 * 0.5 + 10) * 20 + 1 = 401. The mass must not lie below -dm, or
// the root is NaN.
double CalibrationTransformatorTOF2Cubic::approxMassToRaw(double mass) const {
    const FlightTimePolynomial time = flightTime();
    const double s = std::sqrt(mass + time.dm);
    return (s * time.c[2] + time.c[1]) * s + time.c[0];
}

std::pair<double, double> CalibrationTransformatorTOF2Cubic::approxMonotonicMassRange(double mass) const {
    const FlightTimePolynomial time = flightTime();
    std::pair<double, double> range = monotonicPolyShiftedSqrtRange(time.ofOrder(2), mass, time.dm);
    logging::LogRecord(m_logger, logging::Level::TRACE) << "monotonic range approx = " << rangeText(range);
    const std::pair<double, double> exact = this->monotonicMassRange(mass);
    range.first = std::max(range.first, exact.first);
    range.second = std::min(range.second, exact.second);
    logging::LogRecord(m_logger, logging::Level::TRACE) << "       monotonic range = " << rangeText(range);
    // An empty intersection such as 150 / 100 collapses to the single point 150 / 150, which
    // usableMassRange recognises by its equal ends and returns at once.
    if (range.first > range.second)
        range.second = range.first;
    return range;
}

std::pair<double, double>
CalibrationTransformatorTOF2Cubic::usableTimeRange(const std::pair<double, double>& massRange) const {
    // Both time functions increase over massRange, so its ends map to the ends of the times.
    // Approximate times 10 to 200 and exact times 12 to 190 leave 12 to 190; without overlap the
    // result is reversed, which the caller has to test.
    const std::pair<double, double> approx(approxMassToRaw(massRange.first), approxMassToRaw(massRange.second));
    logging::LogRecord(m_logger, logging::Level::TRACE) << "     time range approx = " << rangeText(approx);
    const std::pair<double, double> exact(this->MassToRaw(massRange.first), this->MassToRaw(massRange.second));
    logging::LogRecord(m_logger, logging::Level::TRACE) << "      time range exact = " << rangeText(exact);
    const std::pair<double, double> usable(std::max(approx.first, exact.first), std::min(approx.second, exact.second));
    logging::LogRecord(m_logger, logging::Level::TRACE) << "     usable time range = " << rangeText(usable);
    return usable;
}

double CalibrationTransformatorTOF2Cubic::exactRawToMass(double t, double mLo, double mHi) const {
    const FlightTimePolynomial time = flightTime();
    // Solves the flight-time equation for s by moving t into the constant term. For c = {1, 10,
    // 0.5, 0} and t = 401 this is 0.5 s^2 + 10 s - 400 = 0 with the roots 20 and -40; s = 20 gives
    // mass 400 - dm.
    double coefficients[4] = {time.c[0] - t, time.c[1], time.c[2], time.c[3]};
    unsigned order = 3;
    // Leading zeros must go, because the eigenvalue method divides by the highest coefficient. If
    // c2 and c3 are both zero, the order falls below 2 and the function raises.
    while (order > 0 && coefficients[order] == 0.0)
        --order;
    if (order < 2)
        MIVO_THROW(std::runtime_error("Failed to determine roots of polynomial: order < 2."));
    vigra::Polynomial<double> p(order, 1e-14);
    for (unsigned i = 0; i <= order; ++i)
        p[i] = coefficients[i];
    // Sorted by real part and polished on the polynomial itself.
    std::vector<std::complex<double>> roots;
    if (!vigra::linalg::polynomialRootsEigenvalueMethod(p, roots, true))
        MIVO_THROW(std::runtime_error("Failed to determine roots of polynomial. Vigra returned error."));
    std::vector<double> realRoots;
    for (const std::complex<double>& root : roots)
        if (root.imag() == 0.0)
            realRoots.push_back(root.real());
    for (double x : realRoots) {
        const double mass = x * x - time.dm;
        // The sign test is needed because s is a square root: a root of -40 would square to a
        // plausible but wrong mass of 1600. The roots are sorted, so the smallest fitting s wins.
        if (x >= 0 && mLo <= mass && mass <= mHi)
            return mass;
    }

    // Round-off near an end of the range: the end nearer by time.
    {
        logging::LogRecord record(m_logger, logging::Level::TRACE);
        record << "Round-off handling; roots = " << std::setprecision(16);
        for (double x : realRoots)
            record << x << " ";
    }
    const double tLo = this->MassToRaw(mLo);
    const double tHi = this->MassToRaw(mHi);
    logging::LogRecord(m_logger, logging::Level::TRACE)
        << std::setprecision(20) << "- time = " << t << ", " << tLo << ", " << tHi;
    // Reached only when no root gave a mass within the range. With end times 10 and 200 the middle
    // is 105, so a time just above 200 yields mHi.
    const bool lower = t < (tLo + tHi) / 2;
    logging::LogRecord(m_logger, logging::Level::TRACE)
        << "- choosing " << (lower ? "lower" : "upper") << " boundary.";
    return lower ? mLo : mHi;
}

std::pair<double, double> CalibrationTransformatorTOF2Cubic::usableMassRange(double mass, double maxError) const {
    const FlightTimePolynomial time = flightTime();
    {
        // Needed for the trace text only. flightTime above has already raised for constants that
        // are not TOF2, so the cast succeeds here.
        const ICalibrationConstantsFunctionalTOF2Ptr tof2 =
            boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(this->GetFunctionalConstants());
        logging::LogRecord(m_logger, logging::Level::TRACE)
            << std::setprecision(20) << "usableMassRange() for " << tof2->GetC0() << " " << tof2->GetC1() << " "
            << tof2->GetC2() << " " << tof2->GetC3() << " " << time.dm;
    }
    const std::pair<double, double> massRange = approxMonotonicMassRange(mass);
    if (massRange.first == massRange.second)
        return massRange;
    const std::pair<double, double> timeRange = usableTimeRange(massRange);
    // No common flight time is reported as the range 0 / 0 and a warning, not as an exception.
    if (timeRange.first >= timeRange.second) {
        logging::LogRecord(m_logger, logging::Level::WARN)
            << "Usable time ranges don't overlap. Bad quadratic approximation.";
        return std::make_pair(0.0, 0.0);
    }
    const double mLo = exactRawToMass(timeRange.first, massRange.first, massRange.second);
    // An infinite time cannot enter the root search as a coefficient, so the largest double stands
    // in for the upper mass.
    const bool unbounded = std::isinf(timeRange.second);
    const double mHi = unbounded ? DBL_MAX : exactRawToMass(timeRange.second, massRange.first, massRange.second);
    logging::LogRecord(m_logger, logging::Level::TRACE) << rangeText(std::make_pair(mLo, mHi));

    const double mid = (mLo + mHi) * 0.5;
    // Each end is pulled in by one mass unit. For 100 to 101.5 this would give 101 and 100.5, so
    // both ends become the middle, 100.75.
    double lo = mLo + 1.0;
    double hi = mHi - 1.0;
    if (lo >= hi)
        lo = hi = mid;
    // A bound of 0 restricts nothing: the ends stand as they are, the largest
    // double for a range without an upper end.
    if (hi == lo || maxError == 0)
        return std::make_pair(lo, hi);
    const RoundTripErrorFunctor roundTripError(*this, maxError);
    if (unbounded) {
        // No end of the model's own: the upper end is where the round-trip
        // error reaches maxError, bracketed by doubling the distance from lo
        // (a search up to the largest double meets only overflowing times).
        double bracket = lo + std::max(1.0, std::fabs(lo));
        // The functor is positive once the error exceeds maxError. The negated comparison also
        // keeps going on NaN, so the finiteness test below decides when to give up. From lo = 101
        // the bracket runs through 202, 303 and 505.
        while (!(roundTripError(bracket) > 0)) {
            bracket = lo + 2 * (bracket - lo);
            if (!std::isfinite(this->MassToRaw(bracket)))
                MIVO_THROW(std::runtime_error("usableMassRange(): the round-trip error stays within the bound up to "
                                              "the largest convertible mass."));
        }
        hi = findZeroInRange(lo, bracket, roundTripError, 0.0, 1000, nullptr);
    } else {
        // Only the upper end moves; lo stays where the trimming left it.
        hi = findZeroInRange(lo, hi, roundTripError, 0.0, 1000, nullptr);
    }
    logging::LogRecord(m_logger, logging::Level::TRACE)
        << "Restricted round-trip error => " << rangeText(std::make_pair(lo, hi));
    return std::make_pair(lo, hi);
}

}}} // namespace mivo::calibration::Transformation
