// The second-generation time-of-flight model with a cubic term in the signed
// square root of the shifted mass m + dm. Its raw-to-mass inverse is a fixed
// approximation (quadratic start, two Newton steps); the usable mass range says
// where that approximation stays within a round-trip error, found through the
// exact inverse (companion-matrix roots) and a Brent root search.
#pragma once

#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"
#include "calibration-core/transformation/tof/TimeOfFlightTransformator.h"
#include "logger/Logger.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorTOF2Cubic
    : public TimeOfFlightTransformator<CalibrationTransformatorTOF2Cubic, RMShift<RMCubic<SquareRoot>>, TOF2Family> {
public:
    static const char* ClassName() { return "CalibrationTransformatorTOF2Cubic"; }

    CalibrationTransformatorTOF2Cubic(ICalibrationConstantsFunctionalTOF2Ptr functional,
                                      ICalibrationConstantsPhysicalTOFPtr physical);
    // Keeps the constants it is handed, which the caller changes no more.
    CalibrationTransformatorTOF2Cubic(const ICalibrationConstantsFunctionalPtr& functional,
        const ICalibrationConstantsPhysicalPtr& physical, KeepConstants);
    CalibrationTransformatorTOF2Cubic(const CalibrationTransformatorTOF2Cubic& other);

    // The m/z interval around mass in which the cubic increases strictly; its
    // lower end is -dm at the lowest.
    std::pair<double, double> monotonicMassRange(double mass) const override;
    // The m/z interval around mass that the approximate inverse serves; with
    // maxError above 0 its upper end is where the round-trip error
    // |RawToMass(MassToRaw(m)) - m| reaches maxError; with maxError 0 a range
    // without an upper end reaches up to the largest double.
    std::pair<double, double> usableMassRange(double mass, double maxError) const override;

    // The mass of flight time t from the real roots of the cubic, the smallest
    // in [mLo, mHi]; without one, the nearer end by time.
    double exactRawToMass(double t, double mLo, double mHi) const;
    // The time of the quadratic approximation (cubic term left out).
    double approxMassToRaw(double mass) const;
    // The monotonic range of the quadratic approximation within the exact one.
    std::pair<double, double> approxMonotonicMassRange(double mass) const;
    // The times of a mass range by both relations, intersected.
    std::pair<double, double> usableTimeRange(const std::pair<double, double>& massRange) const;

private:
    logging::Logger m_logger;
};

// |RawToMass(MassToRaw(x)) - x| - maxError through the virtual conversions.
class RoundTripErrorFunctor {
public:
    RoundTripErrorFunctor(const ICalibrationTransformator& transformator, double maxError)
        : m_transformator(transformator), m_maxError(maxError) {}
    double operator()(double x) const {
        return std::fabs(m_transformator.RawToMass(m_transformator.MassToRaw(x)) - x) - m_maxError;
    }

private:
    const ICalibrationTransformator& m_transformator;
    double m_maxError;
};

// A zero of f in [a, b] by Brent's method. The last iterate comes back when
// maxIter iterations are used up (b itself for maxIter 0); a sign change of f
// is not checked. tol below 0 or a at or above b raise std::runtime_error.
template <class F>
double findZeroInRange(double a, double b, F f, double tol, std::uint32_t maxIter, std::uint32_t* iterations) {
    std::uint32_t localCount = 0;
    std::uint32_t& count = iterations ? *iterations : localCount;
    count = 0;
    if (tol < 0)
        throw std::runtime_error("findZeroInRange(): tol < 0.");
    if (a >= b)
        throw std::runtime_error("findZeroInRange(): b <= a.");
    double fa = f(a);
    double fb = f(b);
    double c = a;
    double fc = fa;
    while (count < maxIter) {
        const double e = b - a;
        if (std::fabs(fb) > std::fabs(fc)) {
            a = b;
            fa = fb;
            b = c;
            fb = fc;
            c = a;
            fc = fa;
        }
        const double tol1 = 4.440892098500626e-16 * std::fabs(b) + tol / 2;
        const double xm = (c - b) / 2;
        if (std::fabs(xm) <= tol1 || fb == 0)
            return b;
        double d = xm;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double w = fb / fa;
            double p;
            double q;
            if (a == c) {
                p = w * (c - b);
                q = 1 - w;
            } else {
                const double u = fa / fc;
                const double r = fb / fc;
                p = w * ((u - r) * u * (c - b) - (b - a) * (r - 1));
                q = (u - 1) * (r - 1) * (w - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (p < 0.75 * (c - b) * q - 0.5 * std::fabs(tol1 * q) && p < std::fabs(0.5 * e * q))
                d = p / q;
        }
        if (std::fabs(d) < tol1)
            d = d > 0 ? tol1 : -tol1;
        a = b;
        fa = fb;
        b = b + d;
        fb = f(b);
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
        }
        ++count;
    }
    return b;
}

}}} // namespace mivo::calibration::Transformation
