// Polynomial roots as companion-matrix eigenvalues, the way numpy.roots
// finds them: the companion matrix balanced as LAPACK's dgebal balances it
// for numpy's eigvals, then Eigen's real eigenvalue solver.
#include "design/polynomial_roots.h"

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Scales rows and columns by powers of two (exact) until each row and
// column pair has about the same 2-norm off the diagonal and on it, as
// dgebal's scaling loop does (radix 2, stop when a step gains less than
// 5%). The companion matrix needs no permutation: none of its rows or
// columns isolates an eigenvalue once the trailing zero coefficients are
// gone.
void balance(Eigen::MatrixXd &matrix) {
  const Eigen::Index n = matrix.rows();
  constexpr double radix = 2.0;
  constexpr double smallest =
      std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
  constexpr double largest = 1.0 / smallest;
  bool changed = true;
  while (changed) {
    changed = false;
    for (Eigen::Index i = 0; i < n; ++i) {
      double column = matrix.col(i).norm();
      double row = matrix.row(i).norm();
      double column_max = matrix.col(i).cwiseAbs().maxCoeff();
      double row_max = matrix.row(i).cwiseAbs().maxCoeff();
      if (column == 0.0 || row == 0.0) {
        continue;
      }
      const double sum = column + row;
      double factor = 1.0;
      double g = row / radix;
      while (column < g && std::fmax(factor, std::fmax(column, column_max)) < largest &&
             std::fmin(row, std::fmin(g, row_max)) > smallest) {
        factor *= radix;
        column *= radix;
        column_max *= radix;
        row /= radix;
        g /= radix;
        row_max /= radix;
      }
      g = column / radix;
      while (g >= row && std::fmax(row, row_max) < largest &&
             std::fmin(std::fmin(factor, column), std::fmin(g, column_max)) > smallest) {
        factor /= radix;
        column /= radix;
        g /= radix;
        column_max /= radix;
        row *= radix;
        row_max *= radix;
      }
      if (column + row >= 0.95 * sum) {
        continue;
      }
      matrix.row(i) /= factor;
      matrix.col(i) *= factor;
      changed = true;
    }
  }
}

} // namespace

std::vector<std::complex<double>> polynomial_roots(std::span<const double> coefficients) {
  std::size_t first = 0;
  while (first < coefficients.size() && coefficients[first] == 0.0) {
    ++first;
  }
  std::size_t end = coefficients.size();
  while (end > first && coefficients[end - 1] == 0.0) {
    --end;
  }
  if (first == end) {
    return {};
  }
  const std::size_t zero_roots = coefficients.size() - end;
  const std::span<const double> kept = coefficients.subspan(first, end - first);
  const auto n = static_cast<Eigen::Index>(kept.size() - 1);
  std::vector<std::complex<double>> roots;
  roots.reserve(static_cast<std::size_t>(n) + zero_roots);
  for (const double c : kept) {
    if (!std::isfinite(c)) {
      roots.assign(static_cast<std::size_t>(n) + zero_roots,
                   std::numeric_limits<double>::quiet_NaN());
      return roots;
    }
  }
  if (n > 0) {
    Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
      companion(0, j) = -kept[static_cast<std::size_t>(j) + 1] / kept[0];
    }
    for (Eigen::Index i = 1; i < n; ++i) {
      companion(i, i - 1) = 1.0;
    }
    balance(companion);
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(companion, false);
    if (solver.info() != Eigen::Success) {
      roots.assign(static_cast<std::size_t>(n) + zero_roots,
                   std::numeric_limits<double>::quiet_NaN());
      return roots;
    }
    for (Eigen::Index i = 0; i < n; ++i) {
      roots.push_back(solver.eigenvalues()[i]);
    }
  }
  roots.insert(roots.end(), zero_roots, 0.0);
  return roots;
}
