// State-space form of a zero-pole-gain design and back, as
// scipy.signal.zpk2ss (zpk2tf then tf2ss) and ss2zpk convert them: the
// polynomials expanded in double-double one way, the numerator
// interpolated from determinants the other.
#include "design/state_space.h"

#include "design/coefficient_expansion.h"
#include "design/polynomial_roots.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <span>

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

namespace {

// The numerator N(x) = det(xI - A) (C (xI - A)^-1 B + D) of the transfer
// function, highest power first, from its values at n + 1 points on the
// circle |x| = radius: N(x) is the determinant of the system matrix
// [xI - A, B; -C, D], found by LU decomposition, and the inverse discrete
// Fourier transform of the values gives the coefficients. Each value is
// accurate relative to the system's own scale, C and D included, so small
// gains lose nothing (the difference det(xI - A + BC) - det(xI - A) that
// SciPy expands cancels to rounding noise when C B is small against A).
std::vector<double> numerator_of(const state_space &system, double radius) {
  const auto n = static_cast<Eigen::Index>(system.order);
  const auto count = static_cast<std::size_t>(n + 1);
  Eigen::MatrixXcd matrix(n + 1, n + 1);
  std::vector<complex> values(count);
  const auto unit_root = [count](std::size_t k) {
    const double angle =
        2.0 * std::numbers::pi * static_cast<double>(k % count) / static_cast<double>(count);
    return complex(std::cos(angle), std::sin(angle));
  };
  for (std::size_t k = 0; k < count; ++k) {
    const complex x = radius * unit_root(k);
    for (Eigen::Index i = 0; i < n; ++i) {
      for (Eigen::Index j = 0; j < n; ++j) {
        matrix(i, j) = -system.a[static_cast<std::size_t>(i * n + j)];
      }
      matrix(i, i) += x;
      matrix(i, n) = system.b[static_cast<std::size_t>(i)];
      matrix(n, i) = -system.c[static_cast<std::size_t>(i)];
    }
    matrix(n, n) = system.d;
    values[k] = matrix.partialPivLu().determinant();
  }
  // c_m = sum_k N(x_k) w^(-k m) / ((n + 1) radius^m), ascending powers;
  // written out highest power first.
  std::vector<double> coefficients(count);
  for (std::size_t m = 0; m < count; ++m) {
    complex sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
      sum += values[k] * std::conj(unit_root(k * m));
    }
    coefficients[count - 1 - m] =
        sum.real() / static_cast<double>(count) / std::pow(radius, static_cast<double>(m));
  }
  return coefficients;
}

} // namespace

zpk_design state_space_to_zpk(const state_space &system) {
  zpk_design design;
  design.poles = eigenvalues(system.a, system.order);
  // Sample where the poles are: the numerator's coefficients then come out
  // with errors relative to its size at their scale.
  double radius = 0.0;
  for (const complex &pole : design.poles) {
    radius = std::max(radius, std::abs(pole));
  }
  if (!(radius > 0.0 && std::isfinite(radius))) {
    radius = 1.0;
  }
  const std::vector<double> numerator = numerator_of(system, radius);
  // Leading coefficients within rounding of 0 against the numerator's size
  // on the circle (each scaled to it by radius^m) are dropped: a strictly
  // proper system has D == 0 and a lower degree.
  double size = 0.0;
  const std::size_t n = numerator.size() - 1;
  for (std::size_t i = 0; i <= n; ++i) {
    size = std::max(size, std::abs(numerator[i]) * std::pow(radius, static_cast<double>(n - i)));
  }
  const double residue = 64.0 * static_cast<double>(n + 1) * std::numeric_limits<double>::epsilon();
  std::size_t first = 0;
  while (first < n &&
         std::abs(numerator[first]) * std::pow(radius, static_cast<double>(n - first)) <=
             residue * size) {
    ++first;
  }
  design.gain = numerator[first];
  if (design.gain != 0.0) {
    design.zeroes = polynomial_roots(std::span<const double>(numerator).subspan(first));
  }
  return design;
}
