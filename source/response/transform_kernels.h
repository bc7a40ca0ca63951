// Kernel text of the transform stage (grid_transform.h, which holds the
// error analysis): the values of one polynomial at every point of a grid,
// as a series in the points' offsets from the angles of fast Fourier
// transforms of a power-of-two length, in double-double and in plain
// arithmetic, each point with its bound. Written once over the lane type (lanes.h); instantiated
// once per entry by make_entry (grid_kernel_entry.h). The butterflies of a stage whose half length
// is below the lane width run one at a time, on the portable lane compiled with the entry's own
// flags; the sums and products are the same exact or correctly rounded operations on every lane
// type, so every entry gives the same bits.
#pragma once

#include "response/complex.h"
#include "response/double_double.h"
#include "response/grid_transform.h"
#include "response/precision.h"
#include "response/unit_values_kernels.h"

#include <cstdint>

namespace {

template <typename Lane>
inline dd_complex<Lane> dd_complex_at(const unit_value_parts &z, int32_t at) {
  using L = lane_traits<Lane>;
  return {{L::load(z.re_hi + at), L::load(z.re_lo + at)},
          {L::load(z.im_hi + at), L::load(z.im_lo + at)}};
}

template <typename Lane>
inline void dd_complex_store(const unit_value_parts &z, int32_t at, const dd_complex<Lane> &v) {
  using L = lane_traits<Lane>;
  L::store(z.re_hi + at, v.re.hi);
  L::store(z.re_lo + at, v.re.lo);
  L::store(z.im_hi + at, v.im.hi);
  L::store(z.im_lo + at, v.im.lo);
}

template <typename Lane>
inline dd_complex<Lane> dd_complex_gather(const unit_value_parts &z, const int32_t *index) {
  using L = lane_traits<Lane>;
  return {{L::gather(z.re_hi, index), L::gather(z.re_lo, index)},
          {L::gather(z.im_hi, index), L::gather(z.im_lo, index)}};
}

template <typename Lane>
inline dd_complex<Lane> dd_complex_product(const dd_complex<Lane> &w, const dd_complex<Lane> &b) {
  return {dd_add(dd_mul(w.re, b.re), dd_neg(dd_mul(w.im, b.im))),
          dd_add(dd_mul(w.re, b.im), dd_mul(w.im, b.re))};
}

// One stage of the double-double transform of length T on z, butterflies
// of half length h (at least the lane width), the twiddle of butterfly j,
// e^{-j pi j T/h / T}, at h - 8 + j of the stages' twiddles.
template <typename Lane>
inline void dd_transform_stage(const unit_value_parts &z, const unit_value_parts &twiddles,
                               int32_t n, int32_t h) {
  using L = lane_traits<Lane>;
  for (int32_t start = 0; start < n; start += 2 * h) {
    for (int32_t j = 0; j < h; j += L::width) {
      const dd_complex<Lane> w = dd_complex_at<Lane>(twiddles, h - 8 + j);
      const dd_complex<Lane> a = dd_complex_at<Lane>(z, start + j);
      const dd_complex<Lane> t = dd_complex_product(w, dd_complex_at<Lane>(z, start + j + h));
      dd_complex_store<Lane>(z, start + j, {dd_add(a.re, t.re), dd_add(a.im, t.im)});
      dd_complex_store<Lane>(z, start + j + h,
                             {dd_add(a.re, dd_neg(t.re)), dd_add(a.im, dd_neg(t.im))});
    }
  }
}

// The same stage in plain complex arithmetic on y, with the high parts of
// the twiddles.
template <typename Lane>
inline void plain_transform_stage(double *y_re, double *y_im, const unit_value_parts &twiddles,
                                  int32_t n, int32_t h) {
  using L = lane_traits<Lane>;
  for (int32_t start = 0; start < n; start += 2 * h) {
    for (int32_t j = 0; j < h; j += L::width) {
      const Lane w_re = L::load(twiddles.re_hi + h - 8 + j);
      const Lane w_im = L::load(twiddles.im_hi + h - 8 + j);
      const int32_t at = start + j;
      const Lane a_re = L::load(y_re + at);
      const Lane a_im = L::load(y_im + at);
      const Lane b_re = L::load(y_re + at + h);
      const Lane b_im = L::load(y_im + at + h);
      const Lane t_re = w_re * b_re - w_im * b_im;
      const Lane t_im = w_re * b_im + w_im * b_re;
      L::store(y_re + at, a_re + t_re);
      L::store(y_im + at, a_im + t_im);
      L::store(y_re + at + h, a_re - t_re);
      L::store(y_im + at + h, a_im - t_im);
    }
  }
}

// The transforms of length T on inputs in bit-reversed order, radix 2,
// decimation in time, from the stage of half length 8 on (the packing does
// the first three).
template <typename Lane>
void dd_transform(const unit_value_parts &z, const transform_roots &roots) {
  for (int32_t h = 8; h < roots.length; h *= 2) {
    dd_transform_stage<Lane>(z, roots.stage_twiddles, roots.length, h);
  }
}

template <typename Lane>
void plain_transform(double *y_re, double *y_im, const transform_roots &roots) {
  for (int32_t h = 8; h < roots.length; h *= 2) {
    plain_transform_stage<Lane>(y_re, y_im, roots.stage_twiddles, roots.length, h);
  }
}

// The inputs of a transform of length T in bit-reversed order with its
// first three stages done: for each run of eight positions p = 8t, the
// pairs whose indices are the reversals of p ... p + 7, m + r T/8 (m the
// reversal of t among T/8, r the reversal of 0 ... 7 among 8), through the
// butterflies of half length 1, 2 and 4, whose twiddles e^{-j pi q/4}
// turn(v, q) applies (1 and -j exactly, the others as a root of the
// table). pair(m) gives the packed input of pair m, add and subtract the
// sums of the arithmetic at hand, store(p, value) keeps a value. Each run
// of positions in turn, so that the scattered accesses fall on the short
// coefficient array.
template <typename Pair, typename Add, typename Subtract, typename Turn, typename Store>
inline void pack_first_stages(int32_t n, const Pair &pair, const Add &add, const Subtract &subtract,
                              const Turn &turn, const Store &store) {
  constexpr int32_t reversed[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int32_t eighth = n / 8;
  int32_t m = 0; // the reversal of t among T/8, counted up in reversed bits
  for (int32_t t = 0; t < eighth; ++t) {
    using value = decltype(pair(0));
    value x[8];
    for (int32_t q = 0; q < 8; ++q) {
      x[q] = pair(m + reversed[q] * eighth);
    }
    for (int32_t h = 1; h < 8; h *= 2) {
      for (int32_t start = 0; start < 8; start += 2 * h) {
        for (int32_t j = 0; j < h; ++j) {
          const value b = turn(x[start + j + h], j * (4 / h));
          const value a = x[start + j];
          x[start + j] = add(a, b);
          x[start + j + h] = subtract(a, b);
        }
      }
    }
    for (int32_t q = 0; q < 8; ++q) {
      store(8 * t + q, x[q]);
    }
    int32_t bit = eighth >> 1;
    while ((m & bit) != 0) {
      m ^= bit;
      bit >>= 1;
    }
    m |= bit;
  }
}

// The double-double transform's inputs: pair(m) as a complex value of
// double-double parts; the twiddles of the first stages from the roots.
template <typename Pair>
inline void pack_dd(const transform_roots &roots, const Pair &pair, const unit_value_parts &z) {
  const int32_t eighth = roots.length / 8;
  pack_first_stages(
      roots.length, pair,
      [](const dd_complex<double> &a, const dd_complex<double> &b) {
        return dd_complex<double>{dd_add(a.re, b.re), dd_add(a.im, b.im)};
      },
      [](const dd_complex<double> &a, const dd_complex<double> &b) {
        return dd_complex<double>{dd_add(a.re, dd_neg(b.re)), dd_add(a.im, dd_neg(b.im))};
      },
      [&](const dd_complex<double> &v, int32_t q) {
        if (q == 0) {
          return v;
        }
        if (q == 2) {
          return dd_complex<double>{v.im, dd_neg(v.re)};
        }
        const dd_complex<double> t = dd_complex_product<double>(
            dd_complex_at<double>(roots.roots, q * 2 * eighth), {v.re, v.im});
        return dd_complex<double>{t.re, t.im};
      },
      [&](int32_t p, const dd_complex<double> &v) {
        z.re_hi[p] = v.re.hi;
        z.re_lo[p] = v.re.lo;
        z.im_hi[p] = v.im.hi;
        z.im_lo[p] = v.im.lo;
      });
}

// The plain transform's inputs.
template <typename Pair>
inline void pack_plain(const transform_roots &roots, const Pair &pair, double *y_re, double *y_im) {
  const int32_t eighth = roots.length / 8;
  pack_first_stages(
      roots.length, pair,
      [](const complex_value &a, const complex_value &b) {
        return complex_value{a.re + b.re, a.im + b.im};
      },
      [](const complex_value &a, const complex_value &b) {
        return complex_value{a.re - b.re, a.im - b.im};
      },
      [&](const complex_value &v, int32_t q) {
        if (q == 0) {
          return v;
        }
        if (q == 2) {
          return complex_value{v.im, -v.re};
        }
        const double w_re = roots.roots.re_hi[q * 2 * eighth];
        const double w_im = roots.roots.im_hi[q * 2 * eighth];
        return complex_value{w_re * v.re - w_im * v.im, w_re * v.im + w_im * v.re};
      },
      [&](int32_t p, const complex_value &v) {
        y_re[p] = v.re;
        y_im[p] = v.im;
      });
}

// Pair m of a real sequence a of nc values, a[2m] + j a[2m+1] (zero past
// nc), in plain and in double-double parts (lo null for plain ones).
inline complex_value plain_pair(const double *a, int32_t nc, int32_t m) {
  const int32_t even = 2 * m;
  return {even < nc ? a[even] : 0.0, even + 1 < nc ? a[even + 1] : 0.0};
}

inline dd_complex<double> dd_pair(const double *hi, const double *lo, int32_t nc, int32_t m) {
  const int32_t even = 2 * m;
  return {even < nc ? double_double<double>{hi[even], lo[even]} : double_double<double>{0.0, 0.0},
          even + 1 < nc ? double_double<double>{hi[even + 1], lo[even + 1]}
                        : double_double<double>{0.0, 0.0}};
}

// The unpacking of a transform of packed pairs of length T at the angles
// j of the width lanes (Z the transform, k = T - j mod T): the even and odd
// parts E = (Z_j + conj Z_k)/2 and O = -j (Z_j - conj Z_k)/2, and the
// value of the real sequence E + root_j O.
template <typename Lane>
inline void mirror_indices(const int32_t *angle, int32_t length, int32_t *mirror) {
  for (int32_t l = 0; l < lane_traits<Lane>::width; ++l) {
    mirror[l] = (length - angle[l]) & (length - 1);
  }
}

template <typename Lane>
inline dd_complex<Lane> dd_unpacked(const unit_value_parts &z, const unit_value_parts &roots,
                                    const int32_t *angle, const int32_t *mirror) {
  using L = lane_traits<Lane>;
  const auto half = [](double_double<Lane> v) {
    const Lane one_half = L::broadcast(0.5);
    return double_double<Lane>{one_half * v.hi, one_half * v.lo};
  };
  const dd_complex<Lane> zj = dd_complex_gather<Lane>(z, angle);
  const dd_complex<Lane> zk = dd_complex_gather<Lane>(z, mirror);
  const dd_complex<Lane> odd{half(dd_add(zj.im, zk.im)), half(dd_add(zk.re, dd_neg(zj.re)))};
  const dd_complex<Lane> t = dd_complex_product(dd_complex_gather<Lane>(roots, angle), odd);
  return {dd_add(half(dd_add(zj.re, zk.re)), t.re),
          dd_add(half(dd_add(zj.im, dd_neg(zk.im))), t.im)};
}

template <typename Lane> struct plain_point {
  Lane re;
  Lane im;
};

template <typename Lane>
inline plain_point<Lane> plain_unpacked(const double *y_re, const double *y_im,
                                        const unit_value_parts &roots, const int32_t *angle,
                                        const int32_t *mirror) {
  using L = lane_traits<Lane>;
  const Lane one_half = L::broadcast(0.5);
  const Lane yj_re = L::gather(y_re, angle);
  const Lane yj_im = L::gather(y_im, angle);
  const Lane yk_re = L::gather(y_re, mirror);
  const Lane yk_im = L::gather(y_im, mirror);
  const Lane even_re = one_half * (yj_re + yk_re);
  const Lane even_im = one_half * (yj_im - yk_im);
  const Lane odd_re = one_half * (yj_im + yk_im);
  const Lane odd_im = one_half * (yk_re - yj_re);
  const Lane r_re = L::gather(roots.re_hi, angle);
  const Lane r_im = L::gather(roots.im_hi, angle);
  return {even_re + (r_re * odd_re - r_im * odd_im), even_im + (r_re * odd_im + r_im * odd_re)};
}

// For the count grid points (a multiple of the lane width; past the grid's
// last point, the last again) of the grid of grid_request: the nearest of
// the angles j pi/T of transform_request and the offset from it, the
// grid's w_i - j pi/T, in double-double.
template <typename Lane>
void transform_offsets(const unit_table_request &transform_request,
                       const unit_table_request &grid_request, const transform_points &points) {
  using L = lane_traits<Lane>;
  const Lane per_radian = L::broadcast(transform_request.n / pi_high);
  double index[L::width];
  for (int32_t i = 0; i < points.count; i += L::width) {
    for (int32_t l = 0; l < L::width; ++l) {
      index[l] = i + l < grid_request.n_points ? i + l : grid_request.n_points - 1;
    }
    const Lane w = grid_frequency(L::load(index), grid_request);
    const Lane nearest = lane_floor(w * per_radian + L::broadcast(0.5));
    const double_double<Lane> e = frequency_offset(nearest, w, transform_request);
    L::store_integers(points.nearest + i, nearest);
    L::store(points.offset_hi + i, e.hi);
    L::store(points.offset_lo + i, e.lo);
  }
}

// The start of a polynomial's series at every point: t = K e, p = 1, the
// sum and the bound's sum 0.
template <typename Lane> void transform_start(double k, const transform_points &points) {
  using L = lane_traits<Lane>;
  const Lane zero = L::broadcast(0.0);
  for (int32_t i = 0; i < points.count; i += L::width) {
    const double_double<Lane> t =
        dd_mul(double_double<Lane>{L::load(points.offset_hi + i), L::load(points.offset_lo + i)},
               L::broadcast(k));
    L::store(points.t_hi + i, t.hi);
    L::store(points.t_lo + i, t.lo);
    L::store(points.power_hi + i, L::broadcast(1.0));
    L::store(points.power_lo + i, zero);
    dd_complex_store<Lane>(points.sum, i, {{zero, zero}, {zero, zero}});
    L::store(points.bound + i, zero);
  }
}

// The transform of one term of the series: the nc values of its sequence
// (lo null for a plain one) packed in pairs and transformed in
// double-double into z, or in plain arithmetic into y.
template <typename Lane>
void transform_pass(const double *hi, const double *lo, int32_t nc, const transform_roots &roots,
                    const transform_scratch &scratch) {
  if (lo != nullptr) {
    pack_dd(
        roots, [&](int32_t m) { return dd_pair(hi, lo, nc, m); }, scratch.z);
    dd_transform<Lane>(scratch.z, roots);
  } else {
    pack_plain(
        roots, [&](int32_t m) { return plain_pair(hi, nc, m); }, scratch.y_re, scratch.y_im);
    plain_transform<Lane>(scratch.y_re, scratch.y_im, roots);
  }
}

// One term into every point's series: X the term's transform value at the
// point's angle, turned by (-j)^m; sum += p X, bound += |p| (eps_m +
// gamma_m |X|), p = p t.
template <typename Lane>
void transform_accumulate(const transform_points &points, const transform_roots &roots,
                          const transform_scratch &scratch, const transform_term &term) {
  using L = lane_traits<Lane>;
  const Lane error = L::broadcast(term.error);
  const Lane product_error = L::broadcast(term.product_error);
  const Lane zero = L::broadcast(0.0);
  int32_t mirror[L::width];
  for (int32_t i = 0; i < points.count; i += L::width) {
    const int32_t *angle = points.nearest + i;
    mirror_indices<Lane>(angle, roots.length, mirror);
    dd_complex<Lane> x;
    if (term.double_double) {
      x = dd_unpacked<Lane>(scratch.z, roots.roots, angle, mirror);
    } else {
      const plain_point<Lane> v =
          plain_unpacked<Lane>(scratch.y_re, scratch.y_im, roots.roots, angle, mirror);
      x = {{v.re, zero}, {v.im, zero}};
    }
    // (-j)^m: -j (a + jb) = b - ja.
    for (int q = 0; q < term.power % 4; ++q) {
      x = {x.im, dd_neg(x.re)};
    }
    const double_double<Lane> p{L::load(points.power_hi + i), L::load(points.power_lo + i)};
    const dd_complex<Lane> sum = dd_complex_at<Lane>(points.sum, i);
    dd_complex_store<Lane>(points.sum, i,
                           {dd_add(sum.re, dd_mul(x.re, p)), dd_add(sum.im, dd_mul(x.im, p))});
    const Lane x_abs = lane_abs(x.re.hi) + lane_abs(x.im.hi);
    L::store(points.bound + i,
             L::load(points.bound + i) + lane_abs(p.hi) * (error + product_error * x_abs));
    const double_double<Lane> next =
        dd_mul(p, double_double<Lane>{L::load(points.t_hi + i), L::load(points.t_lo + i)});
    L::store(points.power_hi + i, next.hi);
    L::store(points.power_lo + i, next.lo);
  }
}

// The values rounded to plain parts and the verdicts of their bounds, the
// terms past the last taken as |t|^(M+1) times cut (the power the last
// accumulation left): refused[i] = 1 where the bound does not vouch for
// values[i], 0 elsewhere.
template <typename Lane>
void transform_finish(const transform_points &points, double cut, complex_value *values,
                      std::uint8_t *refused) {
  using L = lane_traits<Lane>;
  const Lane margin = L::broadcast(transform_bound_margin);
  const Lane roundoff = L::broadcast(unit_roundoff);
  const Lane cut_lane = L::broadcast(cut);
  const Lane tolerance_squared = L::broadcast(acceptance_tolerance * acceptance_tolerance);
  for (int32_t i = 0; i < points.count; i += L::width) {
    const dd_complex<Lane> sum = dd_complex_at<Lane>(points.sum, i);
    const Lane v_re = sum.re.hi + sum.re.lo;
    const Lane v_im = sum.im.hi + sum.im.lo;
    const Lane bound =
        margin * (L::load(points.bound + i) + lane_abs(L::load(points.power_hi + i)) * cut_lane) +
        roundoff * (lane_abs(v_re) + lane_abs(v_im));
    const auto kept =
        lane_less_equal(bound * bound, tolerance_squared * (v_re * v_re + v_im * v_im));
    for (int32_t l = 0; l < L::width; ++l) {
      refused[i + l] = 0;
    }
    lane_mark_where_not(kept, refused + i, 1);
    L::store_pairs(reinterpret_cast<double *>(values + i), v_re, v_im);
  }
}

// How many of the T angles of the transforms have values below 2^-16 of
// the sum of |c_k| (sum_abs): those the plain stage can be expected to send
// on, counted from one plain transform. It only decides whether the stage
// pays; no value comes from it.
template <typename Lane>
int32_t transform_prediction(const double *c, int32_t nc, const transform_roots &roots,
                             double sum_abs, const transform_scratch &scratch) {
  using L = lane_traits<Lane>;
  const int32_t n = roots.length;
  transform_pass<Lane>(c, nullptr, nc, roots, scratch);
  const double small = 0x1p-16 * sum_abs;
  const Lane small_squared = L::broadcast(small * small);
  std::uint8_t *large = scratch.marks;
  int32_t angle[L::width];
  int32_t mirror[L::width];
  for (int32_t i = 0; i < n; i += L::width) {
    for (int32_t l = 0; l < L::width; ++l) {
      angle[l] = i + l;
    }
    mirror_indices<Lane>(angle, n, mirror);
    const plain_point<Lane> v =
        plain_unpacked<Lane>(scratch.y_re, scratch.y_im, roots.roots, angle, mirror);
    for (int32_t l = 0; l < L::width; ++l) {
      large[i + l] = 0;
    }
    lane_mark_where_not(lane_less(v.re * v.re + v.im * v.im, small_squared), large + i, 1);
  }
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    count += large[i] == 0 ? 1 : 0;
  }
  return count;
}

} // namespace
