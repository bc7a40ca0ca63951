// Roots for the pole-zero panel of a plot: the roots of a polynomial as the
// eigenvalues of its companion matrix (Eigen), and roots that a plot cannot
// tell apart merged into one mark with their count.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

// The roots of c[0] x^n + c[1] x^(n-1) + ... + c[n]. Leading zero
// coefficients lower the degree; trailing zero coefficients give roots at
// exactly 0. The coefficients must be finite and not all zero.
std::vector<std::complex<double>> polynomial_roots(std::span<const double> coefficients);

// One mark of the panel: a root, or several that lie closer together than
// merge_distance, at the mean of the group.
struct RootMark {
  std::complex<double> value;
  int64_t count = 1;
};

// Roots closer than this, relative to the larger of 1 and their size, are one
// mark: a thousandth of the unit circle's radius is under a pixel of the
// panel. The eigenvalues of a double root lie about 1e-8 apart, those of a
// fourfold root about 1e-4; higher multiplicities found from coefficients
// spread wider and show as their separate roots.
inline constexpr double merge_distance = 1e-3;

// The marks of the roots, in the order in which each group's first root
// comes.
std::vector<RootMark> merge_repeated(std::span<const std::complex<double>> roots);

// The marks of the roots of c[0] x^n + ... + c[n], as polynomial_roots finds
// them. Beyond what merge_repeated joins, a cluster of roots is one mark
// when the polynomial shows it to be one root: the eigenvalues of an m-fold
// root spread about the m-th root of the rounding error around it (0.01 for
// an eightfold one), but their mean stays accurate, and there the
// polynomial and its first m - 1 derivatives vanish.
std::vector<RootMark> polynomial_root_marks(std::span<const double> coefficients);
