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

namespace {

// A polynomial c[0] x^n + ... + c[n] and the sizes of its coefficients.
struct Polynomial {
  std::vector<std::complex<double>> coefficients;
  std::vector<double> sizes;
};

// Whether x, the mean of a group of m roots, is one root of multiplicity m:
// the Taylor coefficients t_k = p^(k)(x) / k! for k = 0 ... m - 1 vanish,
// each to within a small part of the same sum taken over the sizes of the
// terms (what rounding leaves of a true zero). Around the mean of m
// distinct roots a distance d apart, t_(m-2) is of the size of d^2, while
// for an m-fold root it is of the square of the mean's error; t_(m-1)
// vanishes at the mean of any group but for the pull of the other roots, and
// is held to a looser bound. Repeated synthetic division by (z - x) gives
// the coefficients one at a time; most groups of distinct roots fail at
// k = 0, after one pass.
bool is_repeated_root(const Polynomial &polynomial, std::complex<double> x, size_t m) {
  constexpr double vanishing = 1e-8;
  constexpr double vanishing_last = 1e-4;
  if (polynomial.coefficients.size() <= m) {
    return false;
  }
  std::vector<std::complex<double>> remainder = polynomial.coefficients;
  std::vector<double> scale = polynomial.sizes;
  const double size = std::abs(x);
  for (size_t k = 0; k < m; ++k) {
    // Horner's rule leaves the quotient by (z - x) in front and the value last.
    for (size_t i = 1; i < remainder.size(); ++i) {
      remainder[i] += remainder[i - 1] * x;
      scale[i] += scale[i - 1] * size;
    }
    const double bound = k + 1 < m ? vanishing : vanishing_last;
    if (!(std::abs(remainder.back()) <= bound * scale.back())) {
      return false;
    }
    remainder.pop_back();
    scale.pop_back();
  }
  return true;
}

// How far the eigenvalues of an m-fold root can lie from it: the m-th root
// of a rounding error, with room for the conditioning of the companion
// matrix (0.02 for a sixfold root, 0.5 for a twentyfold one); never beyond
// half the unit circle's radius.
constexpr double widest_cluster = 0.5;
// The most roots that one mark joins beyond merge_distance.
constexpr size_t most_repeated = 32;
double cluster_radius(int64_t m, double size) {
  constexpr double perturbation = 1e-12;
  return std::min(widest_cluster, 2 * std::pow(perturbation, 1.0 / static_cast<double>(m))) *
         std::max(1.0, size);
}

} // namespace

std::vector<RootMark> polynomial_root_marks(std::span<const double> coefficients) {
  std::vector<RootMark> marks = merge_repeated(polynomial_roots(coefficients));
  // Trailing zero coefficients are exact roots at 0 and are not tested.
  const auto end = std::find_if(coefficients.rbegin(), coefficients.rend(), [](double c) {
                     return c != 0;
                   }).base();
  Polynomial tested;
  for (auto c = coefficients.begin(); c != end; ++c) {
    tested.coefficients.emplace_back(*c);
    tested.sizes.push_back(std::abs(*c));
  }
  // Around each mark, the groups of its neighbours, the largest first: the
  // marks nearest to the group's mean, found again from the new mean a few
  // times so that a distinct root beside a ring of eigenvalues is left out.
  // A group is one root when all of it lies within the spread of a root of
  // its multiplicity from its mean and the polynomial confirms the
  // multiplicity there.
  for (size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].value == std::complex<double>(0)) {
      continue;
    }
    std::vector<size_t> near{i};
    for (size_t j = i + 1; j < marks.size(); ++j) {
      // Two members of a group lie at most twice its radius apart.
      if (std::abs(marks[j].value - marks[i].value) <=
          2 * widest_cluster * std::max(1.0, std::abs(marks[i].value))) {
        near.push_back(j);
      }
    }
    for (size_t size = std::min(near.size(), most_repeated); size > 1; --size) {
      std::complex<double> mean = marks[i].value;
      std::vector<size_t> group = near;
      int64_t count = 0;
      for (int pass = 0; pass < 4; ++pass) {
        std::partial_sort(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(size),
                          group.end(), [&](size_t a, size_t b) {
                            return std::abs(marks[a].value - mean) <
                                   std::abs(marks[b].value - mean);
                          });
        std::complex<double> sum = 0;
        count = 0;
        for (size_t k = 0; k < size; ++k) {
          sum += marks[group[k]].value * static_cast<double>(marks[group[k]].count);
          count += marks[group[k]].count;
        }
        mean = sum / static_cast<double>(count);
      }
      group.resize(size);
      const double radius = cluster_radius(count, std::abs(mean));
      const bool close = std::all_of(group.begin(), group.end(), [&](size_t j) {
        return std::abs(marks[j].value - mean) <= radius;
      });
      if (!close || !is_repeated_root(tested, mean, static_cast<size_t>(count))) {
        continue;
      }
      // The group's first mark, in the order of the marks, holds it.
      std::sort(group.begin(), group.end());
      marks[group.front()] = {mean, count};
      for (auto j = group.rbegin(); j + 1 != group.rend(); ++j) {
        marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(*j));
      }
      break;
    }
  }
  return marks;
}
