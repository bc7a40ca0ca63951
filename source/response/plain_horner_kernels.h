// Kernel text of the plain stage: Horner's rule in plain complex
// arithmetic over a block of consecutive points, with the running sum that
// the error bound of grid_evaluation.h is formed from, and the acceptance
// test on that bound. Written once over the lane type (lanes.h);
// instantiated once per entry by make_entry (grid_kernel_entry.h).
#pragma once

#include "response/complex.h"
#include "response/grid_evaluation.h"
#include "response/lanes.h"

#include <cstdint>

namespace {

// For each of the count points (a multiple of the lane width), with unit
// u = u_re + j u_im: r = c[nc-1]; r = c[k] + u * r for k = nc-2 ... 0, and
// running = |c[nc-1]| + the sum over the steps of |re r| + |im r|. A step
// (x + j y) -> (x' + j y') is seven plain operations, each rounded once, in
// the order grid_evaluation.h's bound is derived for:
//   x' = (c[k] + fl(x u_re)) - fl(y u_im),  y' = fl(x u_im) + fl(y u_re).
// No fused operation: an entry without hardware FMA gives the same bits at
// the cost of the instruction set's plain operations, where an exact fused
// multiply-add would cost it some 40 of them.
// Groups of lanes run side by side (as many as plain_horner says): a step
// waits on a product and two sums of the one before, time enough for the
// other groups' steps.
// The loops over the groups are unrolled whole so that x, y and the sums
// stay in registers; the units are read where they are used. Each value
// goes to values, its running sum to running, and where the bound is not
// within the tolerance, redo_bit is set in redo_for.
template <typename Lane, int groups>
inline void plain_horner_groups(const double *c, int32_t nc, const double *u_re, const double *u_im,
                                complex_value *values, double *running, std::uint8_t *redo_for,
                                std::uint8_t redo_bit) {
  using L = lane_traits<Lane>;
  Lane x[groups];
  Lane y[groups];
  Lane sum[groups];
  const Lane last = L::broadcast(c[nc - 1]);
#pragma GCC unroll 8
  for (int g = 0; g < groups; ++g) {
    x[g] = last;
    y[g] = L::broadcast(0.0);
    sum[g] = lane_abs(last);
  }
  for (int32_t k = nc - 2; k >= 0; --k) {
    const Lane ck = L::broadcast(c[k]);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
      const Lane ur = L::load(u_re + g * L::width);
      const Lane ui = L::load(u_im + g * L::width);
      // The four products first, so that x and y are free for the sums.
      const Lane x_ui = x[g] * ui;
      const Lane x_ur = x[g] * ur;
      const Lane y_ui = y[g] * ui;
      const Lane y_ur = y[g] * ur;
      const Lane next_re = (ck + x_ur) - y_ui;
      const Lane next_im = x_ui + y_ur;
      x[g] = next_re;
      y[g] = next_im;
      sum[g] = sum[g] + (lane_abs(next_re) + lane_abs(next_im));
    }
  }
  // The bound and its comparison as plain_error_bound and the evaluation
  // form them, operation for operation, squared against the squared
  // modulus; NaN on either side fails the comparison.
  const Lane factor = L::broadcast(running_bound_factor);
  const Lane unit_factor = L::broadcast(running_bound_unit_factor);
  const Lane roundoff = L::broadcast(unit_roundoff);
  const Lane tolerance_squared = L::broadcast(acceptance_tolerance * acceptance_tolerance);
#pragma GCC unroll 8
  for (int g = 0; g < groups; ++g) {
    const Lane p_re = lane_power_of_two_below(L::load(u_re + g * L::width));
    const Lane p_im = lane_power_of_two_below(L::load(u_im + g * L::width));
    const Lane bound = (factor + unit_factor * (p_re * p_re + p_im * p_im)) * roundoff * sum[g];
    const auto kept =
        lane_less_equal(bound * bound, tolerance_squared * (x[g] * x[g] + y[g] * y[g]));
    lane_mark_where_not(kept, redo_for + g * L::width, redo_bit);
    L::store_pairs(reinterpret_cast<double *>(values + g * L::width), x[g], y[g]);
    L::store(running + g * L::width, sum[g]);
  }
}

// Groups of `groups` lanes over whole runs, then one group at a time.
template <typename Lane, int groups>
void plain_horner_runs(const double *c, int32_t nc, const double *u_re, const double *u_im,
                       int32_t count, complex_value *values, double *running,
                       std::uint8_t *redo_for, std::uint8_t redo_bit) {
  constexpr int32_t width = lane_traits<Lane>::width;
  int32_t j = 0;
  for (; j + groups * width <= count; j += groups * width) {
    plain_horner_groups<Lane, groups>(c, nc, u_re + j, u_im + j, values + j, running + j,
                                      redo_for + j, redo_bit);
  }
  for (; j < count; j += width) {
    plain_horner_groups<Lane, 1>(c, nc, u_re + j, u_im + j, values + j, running + j, redo_for + j,
                                 redo_bit);
  }
}

// Steps of a polynomial from which eight groups of 8-wide lanes pay: below
// it the work after the steps, the bound of each group, outweighs them.
inline constexpr int32_t eight_group_steps = 16;

template <typename Lane>
void plain_horner(const double *c, int32_t nc, const double *u_re, const double *u_im,
                  int32_t count, complex_value *values, double *running, std::uint8_t *redo_for,
                  std::uint8_t redo_bit) {
  // x, y and the sum of each group stay in registers: eight groups of
  // 8-wide lanes take 24 of AVX-512's 32, four groups of 4-wide lanes 12 of
  // AVX2's 16.
  if (lane_traits<Lane>::width >= 8 && nc > eight_group_steps) {
    plain_horner_runs<Lane, 8>(c, nc, u_re, u_im, count, values, running, redo_for, redo_bit);
  } else {
    plain_horner_runs<Lane, 4>(c, nc, u_re, u_im, count, values, running, redo_for, redo_bit);
  }
}

} // namespace
