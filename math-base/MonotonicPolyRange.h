// The widest interval around a point on which a polynomial increases strictly, bounded by
// the nearest real roots of its derivative; the time-of-flight models bound their
// invertible mass range with it.
#pragma once

#include <vigra/polynomial.hxx>

#include <utility>

namespace mivo { namespace math {

// (lower, upper), an unbounded side being -inf or +inf; raises when f'(x0) is not above 0.
std::pair<double, double> monotonicPolyRange(const vigra::Polynomial<double>& f, double x0);

}} // namespace mivo::math
