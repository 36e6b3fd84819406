// The monotonic range: derivative through VIGRA, its real roots through the companion
// matrix, then the nearest root on either side of the point.
#include "math-base/MonotonicPolyRange.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"
#include "math-base/PolynomialRoots.h"

#include <algorithm>
#include <complex>
#include <limits>
#include <stdexcept>
#include <vector>

namespace mivo { namespace math {

namespace {

// Finds the stretch around a point on which a polynomial rises. The derivative is formed first,
// its value at the point is tested, and its real roots then give the nearest bound on each side.
// For 3x - x^3 at 0 the slope is 3 and the roots are -1 and 1, giving (-1, 1). The steps are
// traced through one shared logger.
const logging::Logger& rangeLogger() {
    static const logging::Logger logger = logging::Logger::getLogger("mivo.math.monotonicPolyRange");
    return logger;
}

// One TRACE record; the record collects the text only when TRACE is written.
template <class Write>
void traceLog(Write write) {
    logging::LogRecord record(rangeLogger(), logging::Level::TRACE);
    write(record);
}

template <class Out, class It>
void writeValues(Out& out, It begin, It end) {
    for (It it = begin; it != end; ++it) {
        if (it != begin)
            out << ' ';
        out << *it;
    }
}

} // namespace

std::pair<double, double> monotonicPolyRange(const vigra::Polynomial<double>& f, double x0) {
    traceLog([&](auto& out) {
        out << "f(x) poly: ";
        writeValues(out, f.begin(), f.end());
    });
    vigra::Polynomial<double> d = f.getDerivative();
    traceLog([&](auto& out) {
        out << "f'(x) poly: ";
        writeValues(out, d.begin(), d.end());
    });

    // Horner's scheme, from the highest coefficient down. The negated comparison below also
    // rejects a NaN slope.
    double slope = d[d.order()];
    for (int i = static_cast<int>(d.order()) - 1; i >= 0; --i)
        slope = slope * x0 + d[i];
    if (!(slope > 0))
        MIVO_THROW(std::runtime_error("Polynomial not strictly monotonously increasing at x0."));

    // Drops leading zero coefficients, which polynomialRoots refuses with an exception. A constant
    // derivative is not searched for roots, so both bounds stay infinite.
    d.minimizeOrder(0.0);
    std::vector<double> realRoots;
    if (d.order() > 0) {
        const std::vector<double> coefficients(d.begin(), d.end());
        std::vector<std::complex<double>> roots;
        polynomialRoots(coefficients.size(), coefficients.data(), roots);
        for (const auto& r : roots)
            if (r.imag() == 0.0)
                realRoots.push_back(r.real());
    }
    traceLog([&](auto& out) {
        out << "Real roots: ";
        for (double r : realRoots)
            out << r << ' ';
    });

    std::sort(realRoots.begin(), realRoots.end());
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    // upper_bound finds the first root above x0, and the element before lower_bound is the last
    // one below it, so a root equal to x0 would bound neither side.
    const auto above = std::upper_bound(realRoots.begin(), realRoots.end(), x0);
    if (above != realRoots.end())
        upper = *above;
    const auto below = std::lower_bound(realRoots.begin(), realRoots.end(), x0);
    if (below != realRoots.begin())
        lower = *(below - 1);
    return {lower, upper};
}

}} // namespace mivo::math
