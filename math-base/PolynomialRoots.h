// All complex roots of a real polynomial as the eigenvalues of its companion matrix
// (LAPACK's general eigenvalue routine). Real roots come back with an imaginary part of
// exactly 0.0, which the monotonic-range search relies on.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace mivo { namespace math {

// n coefficients, constant term first; roots is resized to n - 1.
void polynomialRoots(std::uint64_t n, const double* coefficients, std::vector<std::complex<double>>& roots);

namespace detail {
// The same with caller-provided work areas: matrix (m*m), real parts (m), imaginary parts (m)
// and LAPACK workspace (6m doubles), m = n - 1.
void polynomialRootsImpl(std::uint64_t n, const double* coefficients, std::vector<std::complex<double>>& roots,
                         double* matrix, double* realParts, double* imagParts, double* workspace);
} // namespace detail

}} // namespace mivo::math
