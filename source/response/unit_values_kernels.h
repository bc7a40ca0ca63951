// Kernel text of the unit-values stage, written once over the lane type
// (lanes.h) and instantiated by grid_kernels_portable.cpp and
// grid_kernels_avx2.cpp:
//   table_entries   double-double cos and sin of m*pi/(2N) by their Taylor
//                   series, for the two-level tables
//   unit_values     e^{-j w_i} in double-double at the grid's own w_i, from
//                   the tables and the small offset w_i - i*pi/N
// The scalar helpers (folding a point onto the first eighth of the turn)
// sit here too, so that each instantiating file keeps its own copy.
#pragma once

#include "response/double_double.h"
#include "response/unit_values.h"

#include <cstdint>

namespace {

// pi as the sum of three doubles.
constexpr double pi_hi = 3.141592653589793;
constexpr double pi_mid = 1.2246467991473532e-16;
constexpr double pi_lo = -2.9947698097183397e-33;
constexpr double two_pi = 6.283185307179586; // the grid's 2pi, fl(2 pi)

// 1/k! in double-double for k = 0 ... last, each from the one before by an
// exact-enough division (relative error below k * 2^-104).
template <int last> struct inverse_factorials {
  double_double<double> value[last + 1];
  inverse_factorials() {
    value[0] = {1.0, 0.0};
    for (int k = 1; k <= last; ++k) {
      value[k] = dd_div(value[k - 1], static_cast<double>(k));
    }
  }
};

// The angles of the tables lie in [0, pi/4]: (pi/4)^29 / 29! is below
// 2^-110, so the series stop after the term x^28 / 28!.
constexpr int taylor_last = 28;

template <typename Lane> inline double_double<Lane> dd_broadcast(double_double<double> v) {
  using L = lane_traits<Lane>;
  return {L::broadcast(v.hi), L::broadcast(v.lo)};
}

template <typename Lane> inline double_double<Lane> dd_broadcast(double_pair v) {
  using L = lane_traits<Lane>;
  return {L::broadcast(v.hi), L::broadcast(v.lo)};
}

// m * pi / (2N) in double-double, for m < 2^31 held exactly in a double;
// half_reciprocal is 1/(2N) in double-double.
template <typename Lane>
inline double_double<Lane> multiple_of_pi(Lane m, double_double<Lane> half_reciprocal) {
  using L = lane_traits<Lane>;
  const double_double<Lane> high = two_prod(m, L::broadcast(pi_hi));
  const double_double<Lane> mid = two_prod(m, L::broadcast(pi_mid));
  double_double<Lane> angle = fast_two_sum(high.hi, high.lo + mid.hi);
  angle = fast_two_sum(angle.hi, angle.lo + (mid.lo + m * L::broadcast(pi_lo)));
  return dd_mul(angle, half_reciprocal);
}

// cos and sin of m[j] * pi/(2N), 0 <= m[j] <= N/2, for count entries (a
// multiple of the lane width), stored as records of four doubles: cos hi,
// cos lo, sin hi, sin lo.
template <typename Lane>
void table_entries(const unit_table_request &request, const double *m, int32_t count,
                   double *records) {
  using L = lane_traits<Lane>;
  static const inverse_factorials<taylor_last> factorial;
  const double_double<Lane> half_reciprocal = dd_broadcast<Lane>(request.half_reciprocal);
  for (int32_t j = 0; j < count; j += L::width) {
    const double_double<Lane> x = multiple_of_pi(L::load(m + j), half_reciprocal);
    const double_double<Lane> x2 = dd_mul(x, x);
    // Horner's rule in x^2 for cos x = sum (-1)^k x^2k / (2k)! and
    // sin x / x = sum (-1)^k x^2k / (2k+1)!, from the last term down.
    double_double<Lane> c = dd_broadcast<Lane>(factorial.value[taylor_last]);
    double_double<Lane> s = dd_broadcast<Lane>(factorial.value[taylor_last - 1]);
    for (int k = taylor_last - 2; k >= 0; k -= 2) {
      c = dd_add(dd_broadcast<Lane>(factorial.value[k]), dd_neg(dd_mul(c, x2)));
      if (k > 0) {
        s = dd_add(dd_broadcast<Lane>(factorial.value[k - 1]), dd_neg(dd_mul(s, x2)));
      }
    }
    s = dd_mul(s, x);
    alignas(32) double parts[4][4];
    L::store(parts[0], c.hi);
    L::store(parts[1], c.lo);
    L::store(parts[2], s.hi);
    L::store(parts[3], s.lo);
    for (int lane = 0; lane < L::width; ++lane) {
      double *record = records + 4 * static_cast<std::ptrdiff_t>(j + lane);
      for (int part = 0; part < 4; ++part) {
        record[part] = parts[part][lane];
      }
    }
  }
}

// w_i - i*pi/N in double-double, for the grid's w_i = ((i * (1/N)) * 0.5) *
// fl(2pi): N*w_i - i*pi with every product exact (the high parts cancel
// exactly), the small remainders summed in double-double, times 1/N in
// double-double. Relative error about 2^-100.
template <typename Lane>
inline double_double<Lane> frequency_offset(Lane i, Lane w, const unit_table_request &request) {
  using L = lane_traits<Lane>;
  const double_double<Lane> nw = two_prod(L::broadcast(request.n), w);
  const double_double<Lane> high = two_prod(i, L::broadcast(pi_hi));
  const double_double<Lane> mid = two_prod(i, L::broadcast(pi_mid));
  double_double<Lane> sum = two_sum(nw.hi - high.hi, nw.lo);
  sum = dd_add(sum, double_double<Lane>{-high.lo, -mid.hi});
  sum = dd_add(sum, double_double<Lane>{-mid.lo, -(i * L::broadcast(pi_lo))});
  return dd_mul(sum, dd_broadcast<Lane>(request.reciprocal));
}

// The grid's w_i, as grid.cpp forms it.
template <typename Lane> inline Lane grid_frequency(Lane i, const unit_table_request &request) {
  using L = lane_traits<Lane>;
  return ((i * L::broadcast(request.reciprocal.hi)) * L::broadcast(0.5)) * L::broadcast(two_pi);
}

// Point i of N at angle i*pi/N = k*pi/(2N), k = 2i < 2N, folded onto m*pi/(2N)
// with 0 <= m <= N/2: cos = sign * (C or S), sin = (S or C) of the folded
// angle, swapped in the second and third eighths.
struct folded_point {
  int32_t m;
  double swap;
  double cos_sign;
};

inline folded_point fold_point(int32_t i, int32_t n) {
  const int32_t k = 2 * i;
  if (2 * k <= n) {
    return {k, 0.0, 1.0};
  }
  if (k <= n) {
    return {n - k, 1.0, 1.0};
  }
  if (2 * (k - n) <= n) {
    return {k - n, 1.0, -1.0};
  }
  return {2 * n - k, 0.0, -1.0};
}

template <typename Lane> struct gathered_entry {
  double_double<Lane> cos;
  double_double<Lane> sin;
};

template <typename Lane>
inline gathered_entry<Lane> gather_entries(const double *records, const int32_t *index) {
  using L = lane_traits<Lane>;
  return {{L::gather(records, index), L::gather(records + 1, index)},
          {L::gather(records + 2, index), L::gather(records + 3, index)}};
}

// e^{-j w_i} in double-double for the count listed points (count a multiple
// of the lane width): the table entries of the folded angle, combined by
// the angle-sum formulas, unfolded, then turned by the small offset d:
// cos w = C - S d - C d^2/2, sin w = S + C d - S d^2/2 (|d| < 2^-50, so the
// next terms lie below 2^-150).
template <typename Lane>
void unit_values(const unit_table_request &request, const unit_table_view &tables,
                 const int32_t *points, int32_t count, const unit_value_parts &out) {
  using L = lane_traits<Lane>;
  constexpr int width = L::width;
  for (int32_t j = 0; j < count; j += width) {
    alignas(32) double index[width];
    alignas(32) double swap[width];
    alignas(32) double keep[width];
    alignas(32) double cos_sign[width];
    int32_t coarse[width];
    int32_t fine[width];
    for (int lane = 0; lane < width; ++lane) {
      const int32_t i = points[j + lane];
      const folded_point f = fold_point(i, request.n_points);
      index[lane] = static_cast<double>(i);
      swap[lane] = f.swap;
      keep[lane] = 1.0 - f.swap;
      cos_sign[lane] = f.cos_sign;
      coarse[lane] = 4 * (f.m / tables.step);
      fine[lane] = 4 * (f.m % tables.step);
    }
    const gathered_entry<Lane> a = gather_entries<Lane>(tables.coarse, coarse);
    const gathered_entry<Lane> b = gather_entries<Lane>(tables.fine, fine);
    const double_double<Lane> big_c = dd_add(dd_mul(a.cos, b.cos), dd_neg(dd_mul(a.sin, b.sin)));
    const double_double<Lane> big_s = dd_add(dd_mul(a.sin, b.cos), dd_mul(a.cos, b.sin));
    // Unfolding: products by 0, 1 or -1 and sums with a zero, all exact.
    const Lane sw = L::load(swap);
    const Lane kp = L::load(keep);
    const Lane sign = L::load(cos_sign);
    const double_double<Lane> c{sign * (kp * big_c.hi + sw * big_s.hi),
                                sign * (kp * big_c.lo + sw * big_s.lo)};
    const double_double<Lane> s{kp * big_s.hi + sw * big_c.hi, kp * big_s.lo + sw * big_c.lo};
    const Lane i = L::load(index);
    const double_double<Lane> d = frequency_offset(i, grid_frequency(i, request), request);
    const Lane half_d2 = (L::broadcast(0.5) * d.hi) * d.hi;
    const double_double<Lane> cos_turned = dd_add(c, dd_neg(dd_mul(s, d)));
    const double_double<Lane> sin_turned = dd_add(s, dd_mul(c, d));
    const double_double<Lane> cos_w = fast_two_sum(cos_turned.hi, cos_turned.lo - c.hi * half_d2);
    const double_double<Lane> sin_w = fast_two_sum(sin_turned.hi, sin_turned.lo - s.hi * half_d2);
    L::store(out.re_hi + j, cos_w.hi);
    L::store(out.re_lo + j, cos_w.lo);
    L::store(out.im_hi + j, -sin_w.hi);
    L::store(out.im_lo + j, -sin_w.lo);
  }
}

} // namespace
