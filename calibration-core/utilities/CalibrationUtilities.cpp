// Mass-error statistics and decorator-chain walks. A chain is followed through
// ICalibrationTransformatorDecorator down to the first object that is none.
#include "calibration-core/utilities/CalibrationUtilities.h"

#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorRawBoundsChecker.h"

#include <boost/make_shared.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace mivo { namespace calibration {

// Measures how far converted masses lie from their references, and finds, edits or unlinks
// decorators in a transformator chain. The four deviation methods all go through sumOfSquares,
// which converts the raws in one batch; they differ in ErrorKind and divisor, and the unbiased
// pair also multiplies by biasCorrectionFactor. The bounds and HPC methods are thin wrappers round
// the find, remove and setBounds templates, which step along a chain with inner. Edits to an
// existing chain happen in place, so other holders of the same objects see them. The outermost
// object can change too, so callers must go on with the returned pointer.
ICalibrationUtilitiesPtr createCalibrationUtilities() { return boost::make_shared<Utilities::CalibrationUtilities>(); }

namespace Utilities {

namespace {

// Null for a null argument, for an object that is no decorator and for a decorator that wraps
// nothing, so the walks below need only one end test.
ICalibrationTransformatorPtr inner(const ICalibrationTransformatorPtr& transformator) {
    const auto decorator = boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(transformator);
    return decorator ? decorator->GetDecoratedTransformator() : ICalibrationTransformatorPtr();
}

// The outermost element of the chain that offers X, or null.
template <class X>
boost::shared_ptr<X> find(ICalibrationTransformatorPtr current) {
    // The object passed in is tested before anything it wraps, so with two matches in a chain the
    // outer one wins. A null start skips the loop and gives null.
    while (current) {
        if (const auto found = boost::dynamic_pointer_cast<X>(current))
            return found;
        current = inner(current);
    }
    return boost::shared_ptr<X>();
}

// Unlinks the outermost X in place; the argument itself being an X gives what it wraps.
template <class X>
ICalibrationTransformatorPtr remove(const ICalibrationTransformatorPtr& transformator) {
    // The head has no parent to relink, so the shortened chain can only be reported through the
    // return value; the caller's own pointer still leads to the removed object.
    if (boost::dynamic_pointer_cast<X>(transformator))
        return inner(transformator);
    ICalibrationTransformatorPtr parent = transformator;
    ICalibrationTransformatorPtr current = inner(parent);
    while (current) {
        if (boost::dynamic_pointer_cast<X>(current)) {
            // For a chain A, X, B this makes A wrap B, and the head A is returned. The cast of
            // parent cannot give null here, because current was obtained from it as a decorator.
            // Only this one X goes; a further X deeper down stays.
            boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(parent)->SetDecoratedTransformator(
                inner(current));
            return transformator;
        }
        // parent must take the old current before current moves on, as it has to stay exactly one
        // step outside for the relinking above.
        parent = current;
        current = inner(current);
    }
    return transformator;
}

// The found checker with both bounds set in place, or a new Checker around a deep copy of the chain.
template <class Checker, class Face>
ICalibrationTransformatorPtr setBounds(const boost::shared_ptr<Face>& found, const ICalibrationTransformatorPtr& chain,
                                       double lower, double upper, void (Face::*setLower)(const double&),
                                       void (Face::*setUpper)(const double&)) {
    // found must come from a search of this same chain, since the two cases return different
    // things: without it the result wraps a copy and chain itself gets no bounds, while with it
    // the shared checker is modified.
    if (!found)
        return boost::make_shared<Checker>(chain, lower, upper);
    ((*found).*setLower)(lower);
    ((*found).*setUpper)(upper);
    return boost::dynamic_pointer_cast<ICalibrationTransformator>(found);
}

// Selects how a point's error is formed. With a reference of 0 and a mass of 100, Absolute adds
// 10000 to the sum of squares, while the other two kinds add 0.
enum class ErrorKind { Absolute, AbsoluteWhereReferenced, Ppm };

// n and the sum of squared errors over the first n points; false when the conversion fails.
bool sumOfSquares(const ICalibrationTransformatorPtr& transformator, const std::vector<double>& raws,
                  const std::vector<double>& references, ErrorKind kind, std::size_t& n, double& sum) {
    // Surplus entries of the longer list are left out of the statistics. n is already set when the
    // conversion fails.
    n = std::min(raws.size(), references.size());
    std::vector<double> masses;
    try {
        // The whole raws list is converted, including entries without a reference, so a surplus
        // raw that makes the conversion throw fails the whole calculation.
        transformator->RawsToMasses(raws, masses);
    } catch (const std::exception&) {
        return false;
    }
    sum = 0.0;
    for (std::size_t i = 0; i < n && i < masses.size(); ++i) {
        // A point whose reference is not above 0 keeps error 0.0 in the two referenced kinds,
        // which also avoids dividing by 0 for Ppm, yet it still counts in n. A reference of 500
        // and a mass of 500.001 give -2 ppm and add 4; squaring makes the sign irrelevant.
        const double reference = references[i];
        double error = 0.0;
        if (kind == ErrorKind::Absolute)
            error = reference - masses[i];
        else if (reference > 0.0)
            error = kind == ErrorKind::Ppm ? (reference - masses[i]) / reference * 1e6 : reference - masses[i];
        sum += error * error;
    }
    return true;
}

// The mean error is not subtracted, so a constant offset counts in full: two errors of 2 give
// sqrt(8 / 1), about 2.83, not 0.
double plainDeviation(const ICalibrationTransformatorPtr& transformator, const std::vector<double>& raws,
                      const std::vector<double>& references, ErrorKind kind) {
    std::size_t n = 0;
    double sum = 0.0;
    if (!sumOfSquares(transformator, raws, references, kind, n, sum))
        return -1.0;
    // With n of 0 the unsigned n - 1 would wrap, and with 1 it would divide by 0. The conversion
    // has run by then, so its failure gives -1.0 even for so few points.
    return n > 1 ? std::sqrt(sum / static_cast<double>(n - 1)) : 0.0;
}

// k changes only the divisor, while the factor depends on n alone. Errors 3 and 4 with k = 1 give
// sqrt(25 / 1) * 1.2533, about 6.27.
double biasCorrectedDeviation(const ICalibrationTransformatorPtr& transformator, const std::vector<double>& raws,
                              const std::vector<double>& references, unsigned int k, ErrorKind kind) {
    std::size_t n = 0;
    double sum = 0.0;
    if (!sumOfSquares(transformator, raws, references, kind, n, sum))
        return -1.0;
    // Must precede the subtraction below: n - k is unsigned and would wrap for n < k, and n == k
    // would divide by 0.
    if (n <= k)
        return -1.0;
    double factor = 0.0;
    if (!biasCorrectionFactor(n, factor))
        return -1.0;
    return std::sqrt(sum / static_cast<double>(n - k)) * factor;
}

} // namespace

bool biasCorrectionFactor(std::size_t n, double& factor) {
    // n = 1 would ask for Gamma(0), which is a pole, and n = 0 would take the root of a negative
    // number.
    if (n < 2)
        return false;
    const double half = static_cast<double>(n) * 0.5;
    try {
        // For n = 2 this is sqrt(0.5) * Gamma(0.5) / Gamma(1), about 1.2533; for n = 3 it is about
        // 1.1284, and it falls towards 1 as n grows.
        factor = std::sqrt((static_cast<double>(n) - 1.0) * 0.5) * boost::math::tgamma_ratio(half - 0.5, half);
    } catch (const std::exception&) {
        return false;
    }
    return std::isfinite(factor);
}

boost::shared_ptr<ICloneable> CalibrationUtilities::Clone() const { return boost::make_shared<CalibrationUtilities>(); }

ICalibrationTransformatorPtr CalibrationUtilities::GetBaseTransformator(ICalibrationTransformatorPtr transformator) {
    // A decorator that wraps nothing ends the walk as well and is then itself the result; a null
    // argument comes back as null.
    while (const ICalibrationTransformatorPtr next = inner(transformator))
        transformator = next;
    return transformator;
}

double CalibrationUtilities::GetMassErrorPpm(ICalibrationTransformatorPtr transformator, double raw, double reference) {
    // An exception from the conversion reaches the caller here, unlike in the deviation methods,
    // which turn a std::exception into -1.0.
    const double mass = transformator->RawToMass(raw);
    return reference > 0.0 ? (mass - reference) / reference * 1e6 : 0.0;
}

void CalibrationUtilities::GetMassErrorsPpm(ICalibrationTransformatorPtr transformator, const Values& raws,
                                            const Values& references, Values& errors) {
    const std::size_t n = std::min(raws.size(), references.size());
    errors.clear();
    errors.reserve(n);
    // When a conversion throws part way, errors holds the values of the points before it.
    for (std::size_t i = 0; i < n; ++i)
        errors.push_back(GetMassErrorPpm(transformator, raws[i], references[i]));
}

double CalibrationUtilities::GetMassErrorStdDevUnbiased(ICalibrationTransformatorPtr transformator, const Values& raws,
                                                        const Values& references, unsigned int k) {
    return biasCorrectedDeviation(transformator, raws, references, k, ErrorKind::AbsoluteWhereReferenced);
}

double CalibrationUtilities::GetMassErrorStdDev(ICalibrationTransformatorPtr transformator, const Values& raws,
                                                const Values& references) {
    return plainDeviation(transformator, raws, references, ErrorKind::Absolute);
}

double CalibrationUtilities::GetMassErrorStdDevPpmUnbiased(ICalibrationTransformatorPtr transformator,
                                                           const Values& raws, const Values& references,
                                                           unsigned int k) {
    return biasCorrectedDeviation(transformator, raws, references, k, ErrorKind::Ppm);
}

double CalibrationUtilities::GetMassErrorStdDevPpm(ICalibrationTransformatorPtr transformator, const Values& raws,
                                                   const Values& references) {
    return plainDeviation(transformator, raws, references, ErrorKind::Ppm);
}

ICalibrationTransformatorPtr CalibrationUtilities::SetRawBounds(ICalibrationTransformatorPtr transformator,
                                                              double minRaw, double maxRaw) {
    return setBounds<Transformation::CalibrationTransformatorRawBoundsChecker>(
        FindRawBoundsChecker(transformator), transformator, minRaw, maxRaw,
        &ICalibrationTransformatorRawBoundsChecker::SetMinRaw, &ICalibrationTransformatorRawBoundsChecker::SetMaxRaw);
}

bool CalibrationUtilities::GetRawBounds(ICalibrationTransformatorPtr transformator, double& minRaw, double& maxRaw) {
    const auto checker = FindRawBoundsChecker(transformator);
    if (!checker)
        return false;
    minRaw = checker->GetMinRaw();
    maxRaw = checker->GetMaxRaw();
    return true;
}

bool CalibrationUtilities::HasRawBoundsChecker(ICalibrationTransformatorPtr transformator) {
    return static_cast<bool>(FindRawBoundsChecker(transformator));
}

ICalibrationTransformatorRawBoundsCheckerPtr
CalibrationUtilities::FindRawBoundsChecker(ICalibrationTransformatorPtr transformator) {
    return find<ICalibrationTransformatorRawBoundsChecker>(transformator);
}

ICalibrationTransformatorPtr CalibrationUtilities::RemoveRawBoundsChecker(ICalibrationTransformatorPtr transformator) {
    return remove<ICalibrationTransformatorRawBoundsChecker>(transformator);
}

ICalibrationTransformatorPtr CalibrationUtilities::SetIndexBounds(ICalibrationTransformatorPtr transformator, int first,
                                                                int last) {
    // The casts select the double overload; with plain ints this method would call itself without
    // end.
    return SetIndexBounds(transformator, static_cast<double>(first), static_cast<double>(last));
}

ICalibrationTransformatorPtr CalibrationUtilities::SetIndexBounds(ICalibrationTransformatorPtr transformator,
                                                                double first, double last) {
    return setBounds<Transformation::CalibrationTransformatorIndexBoundsChecker>(
        FindIndexBoundsChecker(transformator), transformator, first, last,
        &ICalibrationTransformatorIndexBoundsChecker::SetMinIndex,
        &ICalibrationTransformatorIndexBoundsChecker::SetMaxIndex);
}

bool CalibrationUtilities::GetIndexBounds(ICalibrationTransformatorPtr transformator, int& first, int& last) {
    double lower = 0.0;
    double upper = 0.0;
    if (!GetIndexBounds(transformator, lower, upper))
        return false;
    // Truncation toward zero; a bound outside the int range saturates instead of being undefined.
    const auto toInt = [](double v) {
        // The limit is one below the smallest int because truncation still brings -2147483648.5
        // into range. The negated test also catches NaN, which becomes 0.
        if (!(v > -2147483649.0))
            return v != v ? 0 : -2147483647 - 1;
        // 2147483647.9 still passes and truncates to 2147483647; from 2147483648.0 upwards the
        // largest int is used.
        if (!(v < 2147483648.0))
            return 2147483647;
        return static_cast<int>(v);
    };
    first = toInt(lower);
    last = toInt(upper);
    return true;
}

bool CalibrationUtilities::GetIndexBounds(ICalibrationTransformatorPtr transformator, double& first, double& last) {
    const auto checker = FindIndexBoundsChecker(transformator);
    if (!checker)
        return false;
    first = checker->GetMinIndex();
    last = checker->GetMaxIndex();
    return true;
}

bool CalibrationUtilities::HasIndexBoundsChecker(ICalibrationTransformatorPtr transformator) {
    return static_cast<bool>(FindIndexBoundsChecker(transformator));
}

ICalibrationTransformatorIndexBoundsCheckerPtr
CalibrationUtilities::FindIndexBoundsChecker(ICalibrationTransformatorPtr transformator) {
    return find<ICalibrationTransformatorIndexBoundsChecker>(transformator);
}

ICalibrationTransformatorPtr
CalibrationUtilities::RemoveIndexBoundsChecker(ICalibrationTransformatorPtr transformator) {
    return remove<ICalibrationTransformatorIndexBoundsChecker>(transformator);
}

bool CalibrationUtilities::HasHPC(ICalibrationTransformatorPtr transformator) {
    return static_cast<bool>(FindHPC(transformator));
}

ICalibrationTransformatorHPCPtr CalibrationUtilities::GetHPC(ICalibrationTransformatorPtr transformator) {
    return FindHPC(transformator);
}

ICalibrationTransformatorHPCPtr CalibrationUtilities::FindHPC(ICalibrationTransformatorPtr transformator) {
    return find<ICalibrationTransformatorHPC>(transformator);
}

// When transformator is itself the HPC object, only the returned pointer leaves it out.
ICalibrationTransformatorPtr CalibrationUtilities::RemoveHPC(ICalibrationTransformatorPtr transformator) {
    return remove<ICalibrationTransformatorHPC>(transformator);
}

} // namespace Utilities

}} // namespace mivo::calibration
