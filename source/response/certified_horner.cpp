// The double-double bound and the fixed-point escalation of the grid
// evaluation: the unit values in fixed point, Horner's rule over them, the
// bounds, and the walk up the levels. certified_horner.h holds the error
// analysis.
#include "response/certified_horner.h"

#include "response/fixed_point.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double sqrt_two = 1.4142135623730951;
constexpr double smallest_subnormal = 0x1p-1074;

// Halvings of w before the series, and the squarings after it.
constexpr int unit_halvings = 8;

template <int limbs> struct fixed_unit {
  fixed_complex<limbs> value;
  double error; // delta, in ulps
  bool is_one;
};

template <int limbs> fixed_number<limbs> fixed_one() {
  fixed_number<limbs> one{};
  one.limb[limbs - 1] = 1;
  return one;
}

// e^{-jw} for the grid's double w in [0, pi), and its error bound.
template <int limbs> fixed_unit<limbs> unit_of(double w) {
  if (w == 0.0) {
    return {{fixed_one<limbs>(), {}}, 0.0, true};
  }
  bool exact = true;
  const fixed_number<limbs> y = fixed_from_double<limbs>(std::ldexp(w, -unit_halvings), exact);
  // e^{-jy} = sum (-j y)^n / n!: terms t_n = y^n / n! >= 0, into re for even
  // n (signs + - + ...) and into im for odd n (signs - + - ...).
  fixed_complex<limbs> z{fixed_one<limbs>(), {}};
  fixed_number<limbs> term = fixed_one<limbs>();
  int terms = 1;
  for (std::uint64_t k = 1;; ++k) {
    term = fixed_div_whole(fixed_mul(term, y), k);
    if (fixed_is_zero(term)) {
      break;
    }
    ++terms;
    switch (k % 4) {
    case 0:
      z.re = fixed_add(z.re, term);
      break;
    case 1:
      z.im = fixed_sub(z.im, term);
      break;
    case 2:
      z.re = fixed_sub(z.re, term);
      break;
    default:
      z.im = fixed_add(z.im, term);
    }
  }
  for (int s = 0; s < unit_halvings; ++s) {
    const fixed_number<limbs> cross = fixed_mul(z.re, z.im);
    z = {fixed_sub(fixed_mul(z.re, z.re), fixed_mul(z.im, z.im)), fixed_add(cross, cross)};
  }
  const double series = sqrt_two * (2.03 * terms + 2.1);
  return {z, 0x1p8 * (series + 2.0 * sqrt_two) * 1.001, false};
}

template <int limbs>
certified_value evaluate_at(std::span<const double> c, double w, double running) {
  const fixed_unit<limbs> u = unit_of<limbs>(w);
  bool exact = true;
  int inexact = 0;
  fixed_complex<limbs> r{fixed_from_double<limbs>(c.back(), exact), {}};
  inexact += exact ? 0 : 1;
  for (std::size_t k = c.size() - 1; k-- > 0;) {
    r = fixed_complex_mul(r, u.value);
    r.re = fixed_add(r.re, fixed_from_double<limbs>(c[k], exact));
    inexact += exact ? 0 : 1;
  }
  const complex_value v{fixed_to_double(r.re), fixed_to_double(r.im)};
  const double ulps =
      u.is_one ? inexact : 3.84 * static_cast<double>(c.size()) + 1.001 * u.error * running;
  // The rounding to plain parts: u |v|, and a subnormal spacing for each
  // part that is subnormal or a nonzero value rounded to 0.
  double rounding = unit_roundoff * complex_modulus(v);
  for (const auto &[part, plain] : {std::pair{r.re, v.re}, std::pair{r.im, v.im}}) {
    if (std::fabs(plain) < 0x1p-1022 && !fixed_is_zero(part)) {
      rounding += smallest_subnormal;
    }
  }
  return {v, ulps, 64 * (limbs - 1), rounding};
}

} // namespace

double double_double_error_bound(double running, const complex_value &v) {
  return dd_bound_factor * unit_roundoff * unit_roundoff * running +
         unit_roundoff * complex_modulus(v);
}

bool bound_vouches(double bound, const complex_value &v) {
  return bound <= grid_evaluation_tolerance * complex_modulus(v);
}

bool certified_vouches(const certified_value &v) {
  // ulps 2^-F + rounding <= tolerance |v|, as ulps <= (tolerance |v| -
  // rounding) 2^F; the scaling may overflow to infinity, which is the
  // right answer there.
  const double room = grid_evaluation_tolerance * complex_modulus(v.value) - v.rounding;
  return room >= 0.0 && v.ulps <= std::ldexp(room, v.fraction_bits);
}

certified_value certified_evaluate(std::span<const double> c, int32_t i, int32_t n, double running,
                                   int level) {
  const double w = grid_normalised_frequency(i, 1.0 / static_cast<double>(n)) * grid_two_pi;
  switch (level) {
  case 0:
    return evaluate_at<5>(c, w, running);
  case 1:
    return evaluate_at<9>(c, w, running);
  default:
    return evaluate_at<19>(c, w, running);
  }
}

int certify_points(std::span<const double> c, const double *running,
                   std::span<const int32_t> points, const std::uint8_t *redo_for,
                   std::uint8_t redo_bit, int32_t n, std::span<complex_value> values) {
  int longest = 0;
  for (const int32_t i : points) {
    if ((redo_for[i] & redo_bit) == 0) {
      continue;
    }
    const auto at = static_cast<std::size_t>(i);
    if (bound_vouches(double_double_error_bound(running[i], values[at]), values[at])) {
      continue;
    }
    for (int level = 0; level < certified_levels; ++level) {
      const certified_value v = certified_evaluate(c, i, n, running[i], level);
      values[at] = v.value;
      longest = std::max(longest, level + 1);
      if (certified_vouches(v)) {
        break;
      }
    }
  }
  return longest;
}
