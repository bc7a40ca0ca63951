// Difference equation of b(z)/a(z) with a[0] taken as 1. The terms of one
// sample are summed in a fixed order: numerator terms by rising j, then
// denominator terms by rising k.
#include "response/difference_equation.h"

#include <algorithm>
#include <cstddef>

void difference_equation(std::span<const double> b, std::span<const double> a,
                         std::span<const double> x, std::span<double> y) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    double sum = 0.0;
    const std::size_t last_j = std::min(b.size(), i + 1);
    for (std::size_t j = 0; j < last_j; ++j) {
      sum += b[j] * x[i - j];
    }
    const std::size_t last_k = std::min(a.size(), i + 1);
    for (std::size_t k = 1; k < last_k; ++k) {
      sum -= a[k] * y[i - k];
    }
    y[i] = sum;
  }
}

void unit_impulse(std::span<double> x) {
  std::fill(x.begin(), x.end(), 0.0);
  if (!x.empty()) {
    x[0] = 1.0;
  }
}

void unit_step(std::span<double> x) { std::fill(x.begin(), x.end(), 1.0); }
