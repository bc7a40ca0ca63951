// The unit e^{-jw} at a grid's own double w in fixed point (fixed_point.h),
// for the escalation stages that need a unit more precise than
// double-double: the grid evaluation's (certified_horner.h) and the zero and
// pole products' (root_products.h).
//
// Error analysis (ulp = 2^-F of the limb count's F bits of fraction): the
// series of cos y and sin y, y = w / 2^8 (exact, as is y^2), by Horner's
// rule in y^2 over tables of 1 / n! (each within 2 ulp, from one truncated
// division of the one before), as many terms as leave the rest below 2.1
// ulp for every y of a grid: each step adds at most 3 ulp, and y^2 < 2^-12.7
// keeps them from growing, so cos y errs by at most 6.3 ulp and sin y by
// 7.3; e^{-jy} within 10 ulp is then squared eight times (each squaring
// doubles the error and adds 2 sqrt 2 ulp): the modulus of the unit's error
// is at most delta = 2^8 (10 + 2 sqrt 2) 1.001 ulp. At w = 0 the unit is
// exactly 1.
// Eight halvings balance the two parts: a term of the series multiplies by
// y^2, which has at most three limbs, where a squaring is two full
// products. With sixteen, the CIC decimator (1 - z^-64)^6 / (1 - z^-1)^6 at
// 512 points, whose 31 zeroes on grid points take the 512-bit level, took
// 1.1 times as long.
#pragma once

#include "response/fixed_point.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

// Halvings of w before the series, and the squarings after it.
inline constexpr int unit_halvings = 8;
// The largest y = w / 2^8 of a grid (w < pi), rounded up.
inline constexpr double largest_halved_w = 0x1.921fb54442d19p-7;
// Terms of the series the tables hold at most (the longest level needs 100).
inline constexpr int most_series_terms = 112;

template <int limbs> struct fixed_unit {
  fixed_complex<limbs> value;
  double error; // delta, in ulps
  bool is_one;
};

template <int limbs> inline fixed_number<limbs> fixed_one() {
  fixed_number<limbs> one{};
  one.limb[limbs - 1] = 1;
  return one;
}

// 1 / n! for n < count, each by one truncated division from the one before
// (within 2 ulp), where count is the first n at which largest_halved_w^n /
// n!, formed the same way, is 0: every later term of the series lies below
// 2.1 ulp in all. Built once per precision, on first use.
template <int limbs> struct reciprocal_factorials {
  std::array<fixed_number<limbs>, most_series_terms> value;
  int count;
};

template <int limbs> inline const reciprocal_factorials<limbs> &series_coefficients() {
  static const reciprocal_factorials<limbs> table = [] {
    reciprocal_factorials<limbs> t{};
    bool exact = true;
    const fixed_number<limbs> y = fixed_from_double<limbs>(largest_halved_w, exact);
    fixed_number<limbs> reciprocal = fixed_one<limbs>();
    fixed_number<limbs> term = fixed_one<limbs>();
    for (std::uint32_t n = 0; n < most_series_terms; ++n) {
      if (n > 0) {
        reciprocal = fixed_div_whole(reciprocal, n);
        term = fixed_div_whole(fixed_mul(y, term), n);
      }
      if (fixed_is_zero(term)) {
        break;
      }
      t.value[n] = reciprocal;
      t.count = static_cast<int>(n) + 1;
    }
    return t;
  }();
  return table;
}

// e^{-jw} for the grid's double w in [0, pi), and its error bound: cos y
// and sin y of y = w / 2^8 by Horner's rule in y^2 over the tables (no
// division), e^{-jy} = cos y - j sin y squared eight times.
template <int limbs> fixed_unit<limbs> fixed_unit_of(double w) {
  if (w == 0.0) {
    return {{fixed_one<limbs>(), {}}, 0.0, true};
  }
  const reciprocal_factorials<limbs> &c = series_coefficients<limbs>();
  bool exact = true;
  const fixed_number<limbs> y = fixed_from_double<limbs>(std::ldexp(w, -unit_halvings), exact);
  const fixed_number<limbs> x = fixed_mul(y, y); // exact: y has at most 2 limbs of bits
  // cos y = c0 - x (c2 - x (c4 - ...)), sin y = y (c1 - x (c3 - x (...))).
  const int last_even = (c.count - 1) & ~1;
  const int last_odd = c.count % 2 == 0 ? c.count - 1 : c.count - 2;
  fixed_number<limbs> cosine = c.value[static_cast<std::size_t>(last_even)];
  for (int n = last_even - 2; n >= 0; n -= 2) {
    cosine = fixed_sub(c.value[static_cast<std::size_t>(n)], fixed_mul(x, cosine));
  }
  fixed_number<limbs> sine = c.value[static_cast<std::size_t>(last_odd)];
  for (int n = last_odd - 2; n >= 1; n -= 2) {
    sine = fixed_sub(c.value[static_cast<std::size_t>(n)], fixed_mul(x, sine));
  }
  fixed_complex<limbs> z{cosine, fixed_neg(fixed_mul(y, sine))};
  for (int s = 0; s < unit_halvings; ++s) {
    z = fixed_complex_square(z);
  }
  return {z, std::ldexp(10.0 + 2.0 * std::numbers::sqrt2, unit_halvings) * 1.001, false};
}
