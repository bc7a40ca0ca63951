// Frequency-response evaluation on the grid: direct coefficient sums and
// root products.
#include "response/evaluate.h"

#include <algorithm>
#include <cmath>

// Each term takes its own cosine and sine of k w rather than a running power of the unit, so
// rounding does not build up from one power to the next. The constant term is set apart because
// its angle is 0. values must hold at least w.size() elements.
void evaluate_polynomial(std::span<const double> coefficients, std::span<const double> w,
                         std::span<complex_value> values) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    complex_value sum{0.0, 0.0};
    if (!coefficients.empty()) {
      sum.re = coefficients[0];
    }
    for (std::size_t k = 1; k < coefficients.size(); ++k) {
      const double angle = static_cast<double>(k) * w[i];
      sum.re += coefficients[k] * std::cos(angle);
      sum.im -= coefficients[k] * std::sin(angle);
    }
    values[i] = sum;
  }
}

void evaluate_root_product(std::span<const double> roots, std::size_t root_count,
                           std::span<const double> w, std::span<complex_value> values) {
  // Each root takes two doubles, so a count beyond the stored pairs is cut: 5 values with
  // root_count 3 give min(3, 2) = 2.
  const std::size_t count = std::min(root_count, roots.size() / 2);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const complex_value e{std::cos(w[i]), std::sin(w[i])};
    complex_value product{1.0, 0.0};
    for (std::size_t k = 0; k < count; ++k) {
      complex_value factor;
      complex_add(e, {-roots[2 * k], -roots[2 * k + 1]}, factor);
      // product is both input and output, so complex_mul must read its operands before it writes.
      complex_mul(product, factor, product);
    }
    values[i] = product;
  }
}

double complex_modulus(const complex_value &value) {
  return std::sqrt(value.re * value.re + value.im * value.im);
}
