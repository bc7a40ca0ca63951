// The numerator and denominator polynomials of a filter in coefficient
// form, P(z) = sum_k c[k] z^-k, evaluated on the frequency grid: each value
// the exact response of the stored coefficients at the grid's own double
// w_i, to within 1e-10 relative at every point however deep its zero (up to
// the limit of stage 5 below), on every build alike.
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
//   3b. transform      on grids of a power of two of points, for long
//                      polynomials: every point's value from fast Fourier
//                      transforms, with a bound of its own, kept for the
//                      points still to redo where it vouches
//                      (grid_transform.h, which holds its error analysis)
//   4. double-double   Horner's rule in double-double for the points that
//                      no bound so far vouches for, on double-double units
//                      (double_double_horner_kernels.h), with a bound
//                      formed from the plain stage's running sum
//   5. fixed point     for the points that bound does not vouch for either,
//                      Horner's rule in fixed point of 256, 512, then 1152
//                      bits on units of as many, each with a bound, until one
//                      vouches (certified_horner.h, which holds the
//                      analysis of stages 4 and 5 and their limit)
// Before stage 2 each coefficient array is scaled by a power of two that
// brings its largest magnitude into [1, 2): exact, and it keeps every
// partial value, the bound and the double-double splitting away from
// overflow and underflow for any finite coefficients. The values come back
// scaled; the exponents returned say by what.
//
// Error analysis. Read this before changing any constant below or any step
// of the stages; u = 2^-53 is the unit roundoff (precision.h).
// - Premise (precision.h): each part of a plain unit is the exact value
//   rounded to nearest, give or take plain_unit_premise = 2^-100. A part
//   with p the power of two at or below its magnitude errs by at most half
//   a unit in its last place, u p, plus 2^-100. So |u_hat - e^{-jw}| <= eta u with eta = |(p_re,
//   p_im)| + 2^-46, and eta <= (1 + p_re^2 + p_im^2) / 2 + 2^-46, which needs no square root and
//   lies between 0.625 and 1 (one part is at least 1/sqrt 2).
// - One step takes r = x + j y to r' = x' + j y', with u_hat = a + j b, in
//   seven operations each rounded once (plain_horner_kernels.h): the
//   products xa, xb, yb, ya, then t = c + xa, x' = t - yb, y' = xb + ya. A
//   rounding errs by at most u times the magnitude of what it yields; taken
//   in pairs across the two parts, one in each: x' and y' err together by at
//   most u |r'|; xa and xb by u |x| |u_hat|; yb and ya by u |y| |u_hat|; t
//   alone by u |t|, and t = x' + yb (to first order) bounds that by
//   u (|x'| + |y| |u_hat|). The unit adds eta u |r|. Every partial value is
//   the result of one step and the factor of the next: as a result it counts
//   |r'| + |x'| <= 2 |re| + |im|, as a factor |x| + 2 |y| + eta |r| <=
//   (1 + eta) |re| + (2 + eta) |im|. The errors reach the final value
//   multiplied by powers of u_hat, so its first-order error is at most
//   (3 + eta) u * running, where running is the sum of |re| + |im| over
//   every partial value (c[nc-1] included), as the plain kernel forms it.
//   Second-order terms (the powers of |u_hat|, the roundings of the running
//   sum itself, the unit's error on the errors) raise this by a factor
//   below 1 + 5 nc u, under 1.0001 for nc < 2^36: hence the bound
//   (3.5004 + 0.50006 (p_re^2 + p_im^2)) u * running, which also covers its
//   own three roundings. Roundings that underflow err by at most 2^-1072 a
//   step; on the scaled arrays, whose running sum is at least 1/2 (|c[k]| <=
//   |r_k| + |r_k+1|), the rounding up covers that.
//   The step has no fused operation, so that an instruction set without one
//   gives the same bits at the price of its plain operations; with fused
//   products the factor is 2 + eta, but emulating them exactly costs some 40
//   operations each.
// - Acceptance: a plain value v is kept when its bound is at most
//   acceptance_tolerance * |v| (precision.h); its relative error is then below
//   3.0001e-11, and magnitude |B|/|A| and phase arg B - arg A, formed from
//   two such values, err by less than 6.1e-11 (relative, radians): inside
//   the 1e-10 that the oracle test holds them to. A bound or a modulus that
//   is not finite, or a comparison with NaN, sends the point on to stage 3,
//   which accepts by the same tolerance, and from there to stage 4.
// - Stages 4 and 5 accept by the same tolerance (certified_horner.h); the
//   plain running sums of the points they redo are kept for their bounds.
//   So does stage 3b (grid_transform.h).
//   Stage 5's last level is final: past it (values below some 2^-1088 of
//   the largest scaled coefficient, which no normal double holds) a value
//   keeps what the 1152-bit evaluation gives. The oracle test checks every
//   point whose exact value is not 0.
// What a change requires: a less accurate unit (another premise) or another
// form of the step changes the factors; derive them again here and run
// test_grid_evaluation_bound, whose tables hold the bound to account
// (bound at least the true error everywhere; points near the threshold
// must come back exact, which fails when the factors are 3 % smaller or
// the tolerance loosened to 1e-9). The true error stays within about a quarter
// of the bound on every filter tried, so the first table alone passes
// factors down to about a quarter of these; only the derivation above
// says what is sound. A looser tolerance must keep the 6.1e-11 above
// inside the oracle's 1e-10.
#pragma once

#include "response/complex.h"
#include "response/precision.h"
#include "response/unit_values.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr double running_bound_factor = 3.5004;
inline constexpr double running_bound_unit_factor = 0.50006;

// The plain stage's bound on the error of a value whose running sum is
// running, at the point with plain unit unit_re + j unit_im (a subnormal
// part counts as 0, whose rounding the 2^-46 above covers).
double plain_error_bound(double running, double unit_re, double unit_im);

// Bytes of workspace that grid_evaluate_filter needs for a grid of n points
// and coefficient arrays of at most longest_coefficients values each.
std::size_t grid_evaluation_workspace_size(int32_t n, std::size_t longest_coefficients);

// The same for evaluating the grid of n points in calls of at most block
// points each (grid_evaluate_filter_block): the unit tables of the grid and
// the room of one call.
std::size_t grid_block_workspace_size(int32_t n, int32_t block, std::size_t longest_coefficients);

// The unit tables of a grid, built once in the head of a workspace of
// grid_block_workspace_size bytes, and the room of the calls after them.
struct grid_blocks {
  unit_tables tables;
  int32_t block;
  std::size_t longest_coefficients;
  std::span<std::byte> workspace;
};
grid_blocks grid_blocks_start(int32_t n, int32_t block, std::size_t longest_coefficients,
                              std::span<std::byte> workspace);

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

// grid_evaluate_filter on points first ... first + numerator_values.size()
// - 1 (at most blocks.block of them) of the grid of blocks: each value the
// same bits as there, and the same exponents.
grid_filter_exponents grid_evaluate_filter_block(const grid_blocks &blocks,
                                                 std::span<const double> numerator,
                                                 std::span<const double> denominator, int32_t first,
                                                 std::span<complex_value> numerator_values,
                                                 std::span<complex_value> denominator_values);
