// Knots of the interpolating elements: the check that they ascend, and finding the knot
// interval that holds x (one search for a single point, and a cursor for runs of points
// that stays or steps one interval where it can and always lands where the search would).
#pragma once

#include <cstddef>
#include <vector>

namespace mivo { namespace math {

// Raises std::invalid_argument "not initialized correctly, knots not ascending" unless
// every knot is a number not below the one before.
void requireAscendingKnots(const std::vector<double>& xk);

// The interval [lo, lo+1] of ascending knots xk (at least two) for x: the last knot not
// above x, limited to the first and the last interval.
std::size_t knotInterval(const std::vector<double>& xk, double x);

// The interval of x after the interval lo of the previous point: lo itself, its
// neighbour, or the search's result, whichever is knotInterval(xk, x).
std::size_t nextKnotInterval(const std::vector<double>& xk, std::size_t lo, double x);

}} // namespace mivo::math
