// Kernel text of the double-double stage: Horner's rule in double-double
// complex arithmetic for listed points, whose plain values the bound could
// not vouch for. Written once over the lane type (lanes.h); instantiated once
// per entry by make_entry (grid_kernel_entry.h).
#pragma once

#include "response/double_double.h"
#include "response/unit_values.h"

#include <cstdint>

namespace {

// The double-double product of a and b without renormalising: the exact
// product of the high parts, the cross terms added to its remainder.
template <typename Lane>
inline double_double<Lane> dd_product(double_double<Lane> a, double_double<Lane> b) {
  const double_double<Lane> p = two_prod(a.hi, b.hi);
  return {p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi)};
}

// r = c + u * r. Each sum of high parts is exact, its error joining the low
// part. The pairs are not renormalised: a low part that outgrows its high
// part (after a cancellation) is itself a few units in the last place of
// the terms, so the next product's rounding of it stays at double-double
// level.
template <typename Lane>
inline dd_complex<Lane> horner_step(const dd_complex<Lane> &r, const dd_complex<Lane> &u, Lane c) {
  const double_double<Lane> re_re = dd_product(r.re, u.re);
  const double_double<Lane> im_im = dd_product(r.im, u.im);
  const double_double<Lane> re_im = dd_product(r.re, u.im);
  const double_double<Lane> im_re = dd_product(r.im, u.re);
  const double_double<Lane> d = two_sum(re_re.hi, -im_im.hi);
  const double_double<Lane> e = two_sum(d.hi, c);
  const double_double<Lane> f = two_sum(re_im.hi, im_re.hi);
  return {{e.hi, (d.lo + e.lo) + (re_re.lo - im_im.lo)}, {f.hi, f.lo + (re_im.lo + im_re.lo)}};
}

// For j < count (a multiple of the lane width): the value of
// sum c[k] u^k, u the double-double unit at position slots[j] of units,
// rounded to plain re[j] + j im[j]. Two groups of lanes run side by side.
template <typename Lane, int groups>
inline void dd_horner_groups(const double *c, int32_t nc, const unit_value_parts &units,
                             const int32_t *slots, double *re, double *im) {
  using L = lane_traits<Lane>;
  dd_complex<Lane> u[groups];
  dd_complex<Lane> r[groups];
  const Lane zero = L::broadcast(0.0);
  for (int g = 0; g < groups; ++g) {
    const int32_t *s = slots + g * L::width;
    u[g] = {{L::gather(units.re_hi, s), L::gather(units.re_lo, s)},
            {L::gather(units.im_hi, s), L::gather(units.im_lo, s)}};
    r[g] = {{L::broadcast(c[nc - 1]), zero}, {zero, zero}};
  }
  for (int32_t k = nc - 2; k >= 0; --k) {
    const Lane ck = L::broadcast(c[k]);
    for (int g = 0; g < groups; ++g) {
      r[g] = horner_step(r[g], u[g], ck);
    }
  }
  for (int g = 0; g < groups; ++g) {
    L::store(re + g * L::width, r[g].re.hi + r[g].re.lo);
    L::store(im + g * L::width, r[g].im.hi + r[g].im.lo);
  }
}

template <typename Lane>
void dd_horner(const double *c, int32_t nc, const unit_value_parts &units, const int32_t *slots,
               int32_t count, double *re, double *im) {
  constexpr int32_t width = lane_traits<Lane>::width;
  constexpr int groups = 2;
  int32_t j = 0;
  for (; j + groups * width <= count; j += groups * width) {
    dd_horner_groups<Lane, groups>(c, nc, units, slots + j, re + j, im + j);
  }
  for (; j < count; j += width) {
    dd_horner_groups<Lane, 1>(c, nc, units, slots + j, re + j, im + j);
  }
}

} // namespace
