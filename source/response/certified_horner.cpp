// The double-double bound and the fixed-point escalation of the grid
// evaluation: Horner's rule over the fixed-point units, the bounds, and
// the walk up the levels. certified_horner.h holds the error analysis.
#include "response/certified_horner.h"

#include "response/fixed_point.h"
#include "response/fixed_unit_values.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"

#include <cmath>
#include <utility>

namespace {

constexpr double sqrt_two = 1.4142135623730951;
constexpr double smallest_subnormal = 0x1p-1074;

// u^gap by squarings, exact for gap 1: within gap (delta + 2 sqrt 2 ulp)
// of the exact power (each product adds 2 sqrt 2 ulp to the errors of its
// factors).
template <int limbs>
fixed_complex<limbs> unit_power(const fixed_complex<limbs> &u, std::size_t gap) {
  fixed_complex<limbs> result{fixed_one<limbs>(), {}};
  fixed_complex<limbs> base = u;
  bool first = true;
  for (; gap != 0; gap >>= 1) {
    if ((gap & 1) != 0) {
      result = first ? base : fixed_complex_mul(result, base);
      first = false;
    }
    if (gap > 1) {
      base = fixed_complex_square(base);
    }
  }
  return result;
}

// Horner's rule over the nonzero coefficients alone, r = c[k] + u^gap r,
// each gap's power formed once, with the sums that its products take of
// it (fixed_factor_of): a comb or a CIC numerator has a handful of
// terms among hundreds of zeros. Returns the value and counts the steps and
// the inexact coefficients.
template <int limbs>
fixed_complex<limbs> sparse_horner(std::span<const double> c, const fixed_complex<limbs> &u,
                                   int &steps, int &inexact) {
  struct cached_power {
    std::size_t gap;
    fixed_factor<limbs> value;
  };
  cached_power cache[4];
  int cached = 0;
  const auto power = [&](std::size_t gap) -> const fixed_factor<limbs> & {
    for (int j = 0; j < cached; ++j) {
      if (cache[j].gap == gap) {
        return cache[j].value;
      }
    }
    const int slot = cached < 4 ? cached++ : 3;
    cache[slot] = {gap, fixed_factor_of(unit_power(u, gap))};
    return cache[slot].value;
  };
  bool exact = true;
  std::size_t top = c.size() - 1;
  while (top > 0 && c[top] == 0.0) {
    --top;
  }
  fixed_complex<limbs> r{fixed_from_double<limbs>(c[top], exact), {}};
  inexact += exact ? 0 : 1;
  std::size_t previous = top;
  for (std::size_t k = top; k-- > 0;) {
    if (c[k] == 0.0 && k != 0) {
      continue;
    }
    r = fixed_complex_mul(r, power(previous - k));
    r.re = fixed_add(r.re, fixed_from_double<limbs>(c[k], exact));
    inexact += exact ? 0 : 1;
    ++steps;
    previous = k;
  }
  return r;
}

// The arithmetic part of the bound, in ulps, for a unit of error delta
// (ulps) and the given number of steps: each step's product and
// coefficient, and the unit's and the powers' errors carried by the partial
// values, whose moduli the running sum bounds.
double arithmetic_ulps(int steps, double delta, double running) {
  return 3.84 * (steps + 1) + 1.001 * (delta + 2.0 * sqrt_two) * running;
}

template <int limbs>
certified_value evaluate_at(std::span<const double> c, double w, double running) {
  constexpr int fraction_bits = 64 * (limbs - 1);
  const fixed_unit<limbs> u = fixed_unit_of<limbs>(w);
  int steps = 0;
  int inexact = 0;
  const fixed_complex<limbs> r = sparse_horner(c, u.value, steps, inexact);
  const complex_value v{fixed_to_double(r.re), fixed_to_double(r.im)};
  const double ulps = u.is_one ? inexact : arithmetic_ulps(steps, u.error, running);
  // The rounding to plain parts: u |v|, and a subnormal spacing for each
  // part that is subnormal or a nonzero value rounded to 0.
  double rounding = unit_roundoff * complex_modulus(v);
  for (const auto &[part, plain] : {std::pair{r.re, v.re}, std::pair{r.im, v.im}}) {
    if (std::fabs(plain) < 0x1p-1022 && !fixed_is_zero(part)) {
      rounding += smallest_subnormal;
    }
  }
  return {v, ulps, fraction_bits, rounding};
}

} // namespace

certified_value certified_evaluate(std::span<const double> c, int32_t i, int32_t n, double running,
                                   int level) {
  const double w = grid_radian_frequency(i, n);
  switch (level) {
  case 0:
    return evaluate_at<5>(c, w, running);
  case 1:
    return evaluate_at<9>(c, w, running);
  default:
    return evaluate_at<19>(c, w, running);
  }
}

double double_double_error_bound(double running, const complex_value &v) {
  return dd_bound_factor * unit_roundoff * unit_roundoff * running +
         unit_roundoff * complex_modulus(v);
}

bool bound_vouches(double bound, const complex_value &v) {
  return bound <= acceptance_tolerance * complex_modulus(v);
}

bool certified_vouches(const certified_value &v) {
  // ulps 2^-F + rounding <= tolerance |v|, as ulps <= (tolerance |v| -
  // rounding) 2^F; the scaling may overflow to infinity, which is the
  // right answer there.
  const double room = acceptance_tolerance * complex_modulus(v.value) - v.rounding;
  return room >= 0.0 && v.ulps <= std::ldexp(room, v.fraction_bits);
}

void certify_points(std::span<const double> c, const double *running,
                    std::span<const int32_t> points, const std::uint8_t *redo_for,
                    std::uint8_t redo_bit, int32_t first, int32_t n,
                    std::span<complex_value> values) {
  for (const int32_t i : points) {
    if ((redo_for[i] & redo_bit) == 0) {
      continue;
    }
    const auto at = static_cast<std::size_t>(i);
    const double dd_bound = double_double_error_bound(running[i], values[at]);
    if (bound_vouches(dd_bound, values[at])) {
      continue;
    }
    for (int level = 0; level < certified_levels; ++level) {
      const certified_value v = certified_evaluate(c, first + i, n, running[i], level);
      values[at] = v.value;
      if (certified_vouches(v)) {
        break;
      }
    }
  }
}
