// The numerator and denominator polynomials of a filter in coefficient
// form, P(z) = sum_k c[k] z^-k, evaluated on the frequency grid: each value
// the exact response of the stored coefficients at the grid's own double
// w_i, to well within 1e-10 relative wherever it is not lost below the
// rounding of the coefficients themselves, on every build alike.
//
// Stages, each in a file of its own, each kernel written once over the lane
// type and chosen through grid_kernels.h:
//   1. unit values     e^{-j w_i} (unit_values.h), plain for every point
//   2. plain Horner    Horner's rule in plain complex arithmetic with a
//                      running error bound (plain_horner_kernels.h)
//   3. shifted basis   plain Horner's rule, with a bound of its own, on the
//                      polynomial re-expanded around z^-1 = 1 or -1, for
//                      the points whose bound exceeds the tolerance
//                      (shifted_basis.h, which holds its error analysis)
//   4. double-double   Horner's rule in double-double for the points that
//                      neither bound vouches for, on double-double units
//                      (double_double_horner_kernels.h)
// Before stage 2 each coefficient array is scaled by a power of two that
// brings its largest magnitude into [1, 2): exact, and it keeps every
// partial value, the bound and the double-double splitting away from
// overflow and underflow for any finite coefficients. The values come back
// scaled; the exponents returned say by what.
//
// Error analysis. Read this before changing any constant below or any step
// of the stages; u = 2^-53 is the unit roundoff.
// - Premise: each part of a plain unit is the exact value rounded to
//   nearest, give or take 2^-100 (unit_values.h; test_unit_values checks it
//   against a 113-bit reference). So |u_hat - e^{-jw}| <= 1.001 u.
// - One step r = c + u_hat * r errs by at most sqrt(5) u |u_hat| |r| in the
//   complex product (four products, two sums, no fused operation), u |re r'|
//   in the addition of c, and 1.001 u |r| through the unit. With
//   |r| <= |re r| + |im r| and every partial value counted once as a factor
//   and once as a sum, the first-order error of the final value is at most
//   (sqrt(5) * 1.001 + 1.001 + 1) u * running = 4.2393 u * running, where
//   running is the sum of |re| + |im| over every partial value (c[nc-1]
//   included), as the plain kernel forms it. Second-order terms raise this
//   by a factor below 1 + 5 nc u, under 1.0001 for nc < 2^36: hence
//   running_bound_factor, 4.2397 rounded up. Products that underflow err by
//   at most 2^-1072 a step; on the scaled arrays, whose running sum is at
//   least 1/2 (|c[k]| <= |r_k| + |r_k+1|), the rounding up covers that.
// - Acceptance: a plain value v is kept when its bound is at most
//   grid_evaluation_tolerance * |v|; its relative error is then below
//   3.0001e-11, and magnitude |B|/|A| and phase arg B - arg A, formed from
//   two such values, err by less than 6.1e-11 (relative, radians): inside
//   the 1e-10 that the oracle test holds them to. A bound or a modulus that
//   is not finite, or a comparison with NaN, sends the point on to stage 3,
//   which accepts by the same tolerance, and from there to stage 4.
// - Stage 4 is final: its units are within 2^-104 and each step keeps the
//   exact remainders of the high parts, so its error is a few times 2^-104
//   the sum of k |c[k]| (through the units) and the running sum (through
//   the arithmetic); the oracle test checks it at 1e-10 wherever the value
//   is at least 1e-20 of the sum of |c[k]|.
// What a change requires: a less accurate unit (another premise) or another
// form of the step changes the factor; derive it again here and run
// test_grid_evaluation_bound, whose tables hold the bound to account
// (bound at least the true error everywhere; points near the threshold
// must come back exact, which fails when the factor is halved or the
// tolerance loosened to 1e-9). The true error stays below a quarter of the
// bound on every filter tried, so the first table alone passes any factor
// down to about a quarter of this one; only the derivation above says what
// is sound. A looser tolerance must keep the 6.1e-11 above inside the
// oracle's 1e-10.
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr double unit_roundoff = 0x1p-53;
inline constexpr double running_bound_factor = 4.24;
inline constexpr double grid_evaluation_tolerance = 3e-11;

// The plain stage's bound on the error of a value whose running sum is
// running.
inline double plain_error_bound(double running) {
  return running_bound_factor * unit_roundoff * running;
}

// Bytes of workspace that grid_evaluate_filter needs for a grid of n points
// and coefficient arrays of at most longest_coefficients values each.
std::size_t grid_evaluation_workspace_size(int32_t n, std::size_t longest_coefficients);

// One polynomial on the grid of n = values.size() points: values[i] *
// 2^exponent (the exponent returned) is its value at point i, as for
// grid_evaluate_filter below.
int32_t grid_evaluate(std::span<const double> coefficients, std::span<std::byte> workspace,
                      std::span<complex_value> values);

// Both polynomials of a filter on the grid of n = numerator_values.size()
// points (the denominator's as many), sharing their units. Each value is
// sum_k c[k] e^{-j k w_i} divided by 2^exponent; exponent is 0 for an empty
// or all-zero array (whose values are 0) and for coefficients that are not
// finite, which are summed term by term in plain arithmetic as the literal
// sums are, so that their infinities and NaN fall where those give them.
// Returns the two exponents.
struct grid_filter_exponents {
  int32_t numerator;
  int32_t denominator;
};
grid_filter_exponents grid_evaluate_filter(std::span<const double> numerator,
                                           std::span<const double> denominator,
                                           std::span<std::byte> workspace,
                                           std::span<complex_value> numerator_values,
                                           std::span<complex_value> denominator_values);
