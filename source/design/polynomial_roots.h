// Roots of a real polynomial as the eigenvalues of its companion matrix,
// as numpy.roots finds them.
#pragma once

#include <complex>
#include <span>
#include <vector>

// Roots of c[0] x^(n-1) + c[1] x^(n-2) + ... + c[n-1] (highest power
// first, as numpy.roots takes them). Leading zero coefficients are
// stripped; each trailing zero coefficient gives a root at 0. The companion
// matrix (first row -c[1..]/c[0], ones below the diagonal) is balanced by
// powers of two, as LAPACK's dgebal does for numpy, then its eigenvalues
// are found by Eigen's real Schur decomposition; they come in no particular
// order, complex ones in conjugate pairs. Multiple roots are as ill-
// conditioned as always: a root of multiplicity m moves by about eps^(1/m).
// No coefficient, or all zero, gives no roots. Non-finite coefficients, or
// an eigenvalue iteration that does not converge, give a quiet NaN for
// every root. Throws std::bad_alloc.
std::vector<std::complex<double>> polynomial_roots(std::span<const double> coefficients);
