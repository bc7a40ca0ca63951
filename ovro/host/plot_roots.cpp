// Polynomial roots from the eigenvalues of the companion matrix, and the
// marks of repeated roots.
#include "plot_roots.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

std::vector<std::complex<double>> polynomial_roots(std::span<const double> coefficients) {
  const auto first =
      std::find_if(coefficients.begin(), coefficients.end(), [](double c) { return c != 0; });
  const auto end = std::find_if(coefficients.rbegin(), coefficients.rend(), [](double c) {
                     return c != 0;
                   }).base();
  if (first == coefficients.end()) {
    return {};
  }
  std::vector<std::complex<double>> roots(static_cast<size_t>(coefficients.end() - end));
  // The monic polynomial x^n + p[1] x^(n-1) + ... + p[n] with p[n] != 0 is the
  // characteristic polynomial of the matrix with -p[1] ... -p[n] in its first
  // row and ones below the diagonal.
  const auto degree = static_cast<Eigen::Index>(end - first - 1);
  if (degree == 0) {
    return roots;
  }
  Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(degree, degree);
  for (Eigen::Index i = 0; i < degree; ++i) {
    companion(0, i) = -first[i + 1] / first[0];
    if (i > 0) {
      companion(i, i - 1) = 1;
    }
  }
  const Eigen::EigenSolver<Eigen::MatrixXd> solver(companion, false);
  const Eigen::VectorXcd &eigenvalues = solver.eigenvalues();
  roots.insert(roots.end(), eigenvalues.begin(), eigenvalues.end());
  return roots;
}

std::vector<RootMark> merge_repeated(std::span<const std::complex<double>> roots) {
  // Each group keeps the sum of its roots; a root joins the first group
  // whose mean lies within the merge distance.
  std::vector<std::complex<double>> sums;
  std::vector<RootMark> marks;
  for (const std::complex<double> root : roots) {
    const double near = merge_distance * std::max(1.0, std::abs(root));
    size_t group = 0;
    while (group < marks.size() && !(std::abs(marks[group].value - root) <= near)) {
      ++group;
    }
    if (group == marks.size()) {
      marks.push_back({root, 1});
      sums.push_back(root);
      continue;
    }
    sums[group] += root;
    ++marks[group].count;
    marks[group].value = sums[group] / static_cast<double>(marks[group].count);
  }
  return marks;
}
