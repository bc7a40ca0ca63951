// The shifted-basis stage of the grid evaluation, between the plain stage
// and the double-double one (grid_evaluation.h): a point whose plain bound
// exceeds the tolerance is evaluated again in plain arithmetic, on the
// polynomial re-expanded around the centre s = 1 (points with re z^-1 >= 0)
// or s = -1 (the others), P(z^-1) = sum_j d[j] t^j with t = z^-1 - s. A
// polynomial whose roots cluster near s (a lowpass denominator near z = 1,
// a numerator with its zeros at z = -1) is well conditioned in t where it
// is not in z^-1, so most such points are settled here from their plain
// units; only the points this stage cannot vouch for either go on to
// double-double, with their double-double units.
//
// The expansion runs once per call on the scaled coefficients c[k]:
// d[j] = sum_k C(k, j) s^(k-j) c[k], by the repeated synthetic division
// a[k] += s a[k+1], in double-double. Its cost is about nc^2 / 2
// double-double sums for each centre used, and the d[j] grow as 2^nc, so it
// runs only for arrays of at most shifted_basis_longest coefficients.
//
// Error analysis; u = 2^-53 is the unit roundoff. Read this before changing
// a constant below, the expansion or the kernel (shifted_horner_kernels.h).
// - Premises: the plain unit u_hat of a point lies within 1.001 u of the
//   exact e^{-jw} (unit_values.h). The double-double sum (double_double.h,
//   dd_add) of normalised pairs errs by at most 3u^2 / (1 - 4u) times the
//   modulus of the exact sum; with |a| <= (1 + 2u) |a.hi| that is at most
//   4u^2 (|a.hi| + |b.hi|).
// - Expansion: each sum a[k] + s a[k+1] adds its own rounding, at most
//   4u^2 (|a[k].hi| + |a[k+1].hi|) (plus 2^-1000 for results near
//   underflow), to the errors carried by its two terms (multiplying by s is
//   exact). Tracking that running error e[k] beside the sums in plain
//   arithmetic, |d[j] - hi_j| <= |lo_j| + e[j] = delta_j, where hi_j + lo_j
//   is the pair computed and hi_j the coefficient the kernel uses; delta_j is
//   rounded up by a factor 1 + 2^-20 for the roundings of e itself.
// - Evaluation at t_hat = fl(u_hat - s) (|t_hat - (u_hat - s)| <= u |t_hat|,
//   the imaginary part being exact), so t_hat = t + eps with t = e^{-jw} - s
//   and |eps| <= (1.001 + |t_hat|) u. Horner's rule gives partial values
//   r_hat[nc-1] = hi_{nc-1}, r_hat[j] = fl(hi_j + fl(t_hat r_hat[j+1])), and
//   exactly r_hat[j] = hi_j + t_hat r_hat[j+1] + eta_j with |eta_j| <=
//   sqrt(5) u |t_hat| |r_hat[j+1]| (the complex product, four products and
//   two sums, no fused operation) + u (1 + 2u) |r_hat[j]| (the one real sum).
//   So r_hat[0] - sum_j hi_j t_hat^j = sum_j eta_j t_hat^j, and with
//   |r| <= |re r| + |im r|:
//     |r_hat[0] - Q(t)| <= (sqrt(5) + 1.0001) u M          (arithmetic)
//                        + sum_j delta_j |t_hat|^j           (coefficients)
//                        + (1.001 + |t_hat|) u M1            (the unit)
//   where Q(t) = sum d[j] t^j is the exact value, M = sum_j |t_hat|^j
//   |r_hat[j]| and M1 = sum_{j >= 1} |t_hat|^(j-1) |r_hat[j]|, which bounds
//   |Q'| at t_hat. The last term is of first order in eps; what it leaves out
//   and the roundings of M, M1 and of |t_hat| (fl of the square root, within
//   3u, raised to at most the power nc) stay below a factor 1 + 1e-4 for
//   nc < 2^30, |t_hat| <= sqrt(2).
// - The kernel forms W = M + sum_j slack_j |t_hat|^j with slack_j =
//   delta_j / (shifted_bound_factor u) by one recurrence, W = |re r| + |im r|
//   + slack_j + |t_hat| W, and also W1, the W before the last step (at least
//   M1). The bound is
//     shifted_bound_factor u W + (1.002 + 1.001 |t_hat|) u W1 + nc 2^-1000,
//   shifted_bound_factor = (sqrt(5) + 1.0001)(1 + 1e-4) = 3.23649, rounded up;
//   the last term covers products that underflow (2^-1074 each).
// - Acceptance is the plain stage's: the bound at most
//   acceptance_tolerance times the modulus of the value, so what
//   grid_evaluation.h derives from the tolerance holds for these values as
//   well. A bound or value that is not finite sends the point on.
// What a change requires: another premise (a unit or a double-double sum of
// other accuracy), another form of the step or of the expansion changes the
// factors; derive them again here and run test_shifted_basis, whose tables
// hold the bound to account (bound at least the true error at every point
// of a table of filters and centres; points near the threshold must come
// back exact, which fails when shifted_bound_factor is halved).
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr double shifted_bound_factor = 3.2365;

// The longest coefficient array the stage re-expands.
inline constexpr std::size_t shifted_basis_longest = 64;

// Doubles of scratch that the stage needs for arrays of at most longest
// coefficients.
std::size_t shifted_basis_scratch_size(std::size_t longest);

// A polynomial re-expanded around centre: coefficients[j] is hi_j and
// slack[j] is delta_j / (shifted_bound_factor u), for j < count.
struct shifted_polynomial {
  double centre;
  const double *coefficients;
  const double *slack;
  int32_t count;
};

// Re-expands the scaled coefficients c (at most shifted_basis_longest, at
// least one) around centre (1 or -1); storage holds 3 c.size() doubles, of
// which the result uses the first two thirds.
shifted_polynomial shifted_basis_expand(std::span<const double> c, double centre,
                                        std::span<double> storage);

// Points a call of shifted_basis_values takes at most.
inline constexpr int32_t shifted_basis_block = 64;

// The values of p at the count (at most shifted_basis_block) listed points,
// whose plain units are unit_re[points[j]] + j unit_im[points[j]], and the
// bound on each value's error that the analysis above gives.
void shifted_basis_values(const shifted_polynomial &p, const double *unit_re, const double *unit_im,
                          const int32_t *points, int32_t count, double *re, double *im,
                          double *bound);

// The stage for one polynomial of scaled coefficients c: every point i of
// the grid with redo_bit set in redo_for[i] is evaluated in the shifted
// basis of its centre; where the bound is within the tolerance the value is
// stored in values[i] and the bit cleared. Arrays longer than
// shifted_basis_longest are left to the double-double stage. scratch: at
// least shifted_basis_scratch_size(c.size()) doubles.
void shifted_basis_stage(std::span<const double> c, const double *unit_re, const double *unit_im,
                         std::span<double> scratch, std::uint8_t *redo_for, std::uint8_t redo_bit,
                         std::span<complex_value> values);
