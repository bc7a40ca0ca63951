// State-space form of a zero-pole-gain design and back, as
// scipy.signal.zpk2ss (zpk2tf then tf2ss) and ss2zpk (ss2tf then tf2zpk)
// convert them, with the polynomials expanded in double-double.
#include "design/state_space.h"

#include "design/coefficient_expansion.h"
#include "design/polynomial_roots.h"

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using complex = std::complex<double>;

// The eigenvalues of a square row-major matrix; NaN for each when the
// iteration does not converge.
std::vector<complex> eigenvalues(const std::vector<double> &matrix, int order) {
  std::vector<complex> values;
  if (order == 0) {
    return values;
  }
  const Eigen::MatrixXd a =
      Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
          matrix.data(), order, order);
  const Eigen::EigenSolver<Eigen::MatrixXd> solver(a, false);
  if (solver.info() != Eigen::Success) {
    values.assign(static_cast<std::size_t>(order), std::numeric_limits<double>::quiet_NaN());
    return values;
  }
  for (Eigen::Index i = 0; i < order; ++i) {
    values.push_back(solver.eigenvalues()[i]);
  }
  return values;
}

} // namespace

state_space zpk_to_state_space(const zpk_design &design) {
  const coefficient_design tf = expand_design(design);
  const std::size_t n = design.poles.size();
  // The numerator padded in front to the denominator's length.
  std::vector<double> numerator(n + 1 - tf.numerator.size(), 0.0);
  numerator.insert(numerator.end(), tf.numerator.begin(), tf.numerator.end());
  state_space system{static_cast<int>(n), std::vector<double>(n * n, 0.0),
                     std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), numerator[0]};
  for (std::size_t j = 0; j < n; ++j) {
    system.a[j] = -tf.denominator[j + 1];
    system.c[j] = numerator[j + 1] - numerator[0] * tf.denominator[j + 1];
  }
  for (std::size_t i = 1; i < n; ++i) {
    system.a[i * n + i - 1] = 1.0;
  }
  if (n > 0) {
    system.b[0] = 1.0;
  }
  return system;
}

zpk_design state_space_to_zpk(const state_space &system) {
  const auto n = static_cast<std::size_t>(system.order);
  zpk_design design;
  design.poles = eigenvalues(system.a, system.order);
  // A - B C, whose characteristic polynomial with (D - 1) times A's gives
  // the numerator: det(xI - A + BC) = det(xI - A) (1 + C (xI - A)^-1 B).
  std::vector<double> feedback = system.a;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      feedback[i * n + j] -= system.b[i] * system.c[j];
    }
  }
  const std::vector<double> closed = expand_roots(eigenvalues(feedback, system.order));
  const std::vector<double> open = expand_roots(design.poles);
  std::vector<double> numerator(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    numerator[i] = closed[i] + (system.d - 1.0) * open[i];
  }
  // Leading coefficients that are rounding residue of the cancellation
  // between the two terms are dropped: within a few ulps of the terms, or
  // exactly 0 (SciPy drops those below 1e-14 whatever the terms' scale,
  // which loses every coefficient of a small-gain system).
  constexpr double residue = 16.0 * std::numeric_limits<double>::epsilon();
  std::size_t first = 0;
  while (first + 1 < numerator.size() &&
         std::abs(numerator[first]) <=
             residue * static_cast<double>(n + 1) *
                 (std::abs(closed[first]) + std::abs(system.d - 1.0) * std::abs(open[first]))) {
    ++first;
  }
  design.gain = numerator[first];
  if (design.gain != 0.0) {
    design.zeroes = polynomial_roots(std::span<const double>(numerator).subspan(first));
  }
  return design;
}
