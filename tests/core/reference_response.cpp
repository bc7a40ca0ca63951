// The literal reference evaluations that the core tests compare against.
#include "reference_response.h"

#include "response/unit_values.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Each term takes its own cosine and sine of k w instead of stepping a unit along, so no rounding
// error builds up in the angle from term to term. values must be at least as long as w. For {1,
// -1} at w = pi the real part is 1 + (-1)(-1) = 2.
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
  // An odd last entry of roots has no imaginary part and is ignored; with no roots the product
  // stays (1, 0).
  const std::size_t count = std::min(root_count, roots.size() / 2);
  std::vector<double> cosines(w.size());
  std::vector<double> sines(w.size());
  std::vector<double> tables(unit_tables_size(static_cast<int32_t>(w.size())));
  // Only the length of w is used; its entries are never read.
  grid_cos_sin(tables, cosines, sines);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const complex_value e{cosines[i], sines[i]};
    complex_value product{1.0, 0.0};
    for (std::size_t k = 0; k < count; ++k) {
      complex_value factor;
      complex_add(e, {-roots[2 * k], -roots[2 * k + 1]}, factor);
      // product is both a factor and the output, so complex_mul must allow that overlap.
      complex_mul(product, factor, product);
    }
    values[i] = product;
  }
}

void raw_phase(std::span<const complex_value> numerator_values,
               std::span<const complex_value> denominator_values, std::span<double> phi) {
  // The difference is not wrapped: angles 3 and -3 give 6, not 6 - 2 pi.
  for (std::size_t i = 0; i < phi.size(); ++i) {
    phi[i] = std::atan2(numerator_values[i].im, numerator_values[i].re) -
             std::atan2(denominator_values[i].im, denominator_values[i].re);
  }
}

void difference_equation(std::span<const double> b, std::span<const double> a,
                         std::span<const double> x, std::span<double> y) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    double sum = 0.0;
    // Stops at j = i so that x[i - j] never reaches before sample 0; sample 0 uses b[0] alone.
    const std::size_t last_j = std::min(b.size(), i + 1);
    for (std::size_t j = 0; j < last_j; ++j) {
      sum += b[j] * x[i - j];
    }
    const std::size_t last_k = std::min(a.size(), i + 1);
    for (std::size_t k = 1; k < last_k; ++k) {
      // k starts at 1, so only finished outputs are read. With b = {1}, a = {1, -0.5} and a unit
      // impulse, y runs 1, 0.5, 0.25.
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
