// Companion-matrix root finding through DGEEV (eigenvalues only, reference calling
// convention, column-major). A non-finite companion matrix is refused before LAPACK sees it.
#include "math-base/PolynomialRoots.h"

#include "diagnostics/ThrowHelpers.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <stdexcept>

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr,
                       double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr, double* work,
                       const int* lwork, int* info, std::size_t jobvlLength, std::size_t jobvrLength);

namespace mivo { namespace math {

namespace {

// LAPACK takes its sizes as int; the workspace of 6m values is the largest of them.
constexpr std::uint64_t kMaxOrder = INT_MAX / 6;

std::uint64_t orderOf(std::uint64_t n) {
    if (n < 2)
        MIVO_THROW(std::out_of_range("Too few coefficients."));
    if (n - 1 > kMaxOrder)
        MIVO_THROW(std::out_of_range("Too many coefficients."));
    return n - 1;
}

} // namespace

namespace detail {

void polynomialRootsImpl(std::uint64_t n, const double* coefficients, std::vector<std::complex<double>>& roots,
                         double* matrix, double* realParts, double* imagParts, double* workspace) {
    const std::uint64_t m = orderOf(n);
    const double cm = coefficients[m];
    if (cm == 0.0)
        MIVO_THROW(std::runtime_error("Highest-order coefficient must not be zero."));

    for (std::uint64_t i = 0; i < m * m; ++i)
        matrix[i] = 0.0;
    for (std::uint64_t i = 0; i + 1 < m; ++i)
        matrix[i * m + (i + 1)] = 1.0;
    bool finite = true;
    for (std::uint64_t i = 0; i < m; ++i) {
        const double v = -coefficients[i] / cm;
        matrix[(m - 1) * m + i] = v;
        finite = finite && std::isfinite(v);
    }
    // NaN or infinite entries are no eigenvalue problem LAPACK can be trusted with.
    if (!finite)
        MIVO_THROW(std::runtime_error("DGEEV failed."));

    const char job = 'N';
    const int order = static_cast<int>(m);
    const int one = 1;
    const int lwork = static_cast<int>(6 * m);
    int info = 0;
    double unusedLeft = 0;
    double unusedRight = 0;
    dgeev_(&job, &job, &order, matrix, &order, realParts, imagParts, &unusedLeft, &one, &unusedRight, &one, workspace,
           &lwork, &info, 1, 1);
    if (info != 0)
        MIVO_THROW(std::runtime_error("DGEEV failed."));

    roots.resize(m);
    for (std::uint64_t i = 0; i < m; ++i)
        roots[i] = std::complex<double>(realParts[i], imagParts[i]);
}

} // namespace detail

void polynomialRoots(std::uint64_t n, const double* coefficients, std::vector<std::complex<double>>& roots) {
    const std::uint64_t m = orderOf(n);
    std::vector<double> work(m * m + m + m + 6 * m);
    double* matrix = work.data();
    double* realParts = matrix + m * m;
    double* imagParts = realParts + m;
    double* workspace = imagParts + m;
    detail::polynomialRootsImpl(n, coefficients, roots, matrix, realParts, imagParts, workspace);
}

}} // namespace mivo::math
