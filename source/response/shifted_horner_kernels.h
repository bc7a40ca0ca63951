// Kernel text of the shifted-basis stage: Horner's rule in plain complex
// arithmetic on a polynomial re-expanded around a centre s, sum d[j] t^j
// with t = z^-1 - s, and the weights that its error bound is formed from
// (shifted_basis.h). Written once over the lane type (lanes.h);
// instantiated once per entry by make_entry (grid_kernel_entry.h).
#pragma once

#include "response/lanes.h"

#include <cstdint>

namespace {

// For each of the count points (a multiple of the lane width), with
// t = t_re + j t_im and T = t_abs (|t|): r = d[nc-1]; r = d[j] + t * r for
// j = nc-2 ... 0, and the weight W = |d[nc-1]| + slack[nc-1], then
// W = (|re r| + |im r| + slack[j]) + T * W at each step; weight[.] is the
// last W, weight_before_last[.] the one before it (0 when nc is 1). Three
// groups of lanes run side by side, as each step waits on the one before.
template <typename Lane, int groups>
inline void shifted_horner_groups(const double *d, const double *slack, int32_t nc,
                                  const double *t_re, const double *t_im, const double *t_abs,
                                  double *re, double *im, double *weight,
                                  double *weight_before_last) {
  using L = lane_traits<Lane>;
  Lane tr[groups];
  Lane ti[groups];
  Lane ta[groups];
  Lane x[groups];
  Lane y[groups];
  Lane w[groups];
  Lane w_before[groups];
  const Lane last = L::broadcast(d[nc - 1]);
  const Lane zero = L::broadcast(0.0);
  for (int g = 0; g < groups; ++g) {
    tr[g] = L::load(t_re + g * L::width);
    ti[g] = L::load(t_im + g * L::width);
    ta[g] = L::load(t_abs + g * L::width);
    x[g] = last;
    y[g] = zero;
    w[g] = lane_abs(last) + L::broadcast(slack[nc - 1]);
    w_before[g] = zero;
  }
  for (int32_t j = nc - 2; j >= 0; --j) {
    const Lane dj = L::broadcast(d[j]);
    const Lane sj = L::broadcast(slack[j]);
    for (int g = 0; g < groups; ++g) {
      const Lane next_re = (x[g] * tr[g] - y[g] * ti[g]) + dj;
      const Lane next_im = x[g] * ti[g] + y[g] * tr[g];
      x[g] = next_re;
      y[g] = next_im;
      w_before[g] = w[g];
      w[g] = ((lane_abs(next_re) + lane_abs(next_im)) + sj) + ta[g] * w[g];
    }
  }
  for (int g = 0; g < groups; ++g) {
    L::store(re + g * L::width, x[g]);
    L::store(im + g * L::width, y[g]);
    L::store(weight + g * L::width, w[g]);
    L::store(weight_before_last + g * L::width, w_before[g]);
  }
}

template <typename Lane>
void shifted_horner(const double *d, const double *slack, int32_t nc, const double *t_re,
                    const double *t_im, const double *t_abs, int32_t count, double *re, double *im,
                    double *weight, double *weight_before_last) {
  constexpr int32_t width = lane_traits<Lane>::width;
  constexpr int groups = 3;
  int32_t j = 0;
  for (; j + groups * width <= count; j += groups * width) {
    shifted_horner_groups<Lane, groups>(d, slack, nc, t_re + j, t_im + j, t_abs + j, re + j, im + j,
                                        weight + j, weight_before_last + j);
  }
  for (; j < count; j += width) {
    shifted_horner_groups<Lane, 1>(d, slack, nc, t_re + j, t_im + j, t_abs + j, re + j, im + j,
                                   weight + j, weight_before_last + j);
  }
}

} // namespace
