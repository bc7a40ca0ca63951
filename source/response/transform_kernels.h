// Kernel text of the transform stage (grid_transform.h, which holds the
// error analysis): the values of one polynomial at every point of a grid of
// N points, N a power of two, from one fast Fourier transform of length N
// in double-double and one in plain arithmetic, each with the bound of its
// point. Written once over the lane type (lanes.h); instantiated once per
// entry by make_entry (grid_kernel_entry.h). The butterflies of a stage
// whose half length is below the lane width run one at a time, on the
// portable lane compiled with the entry's own flags; the sums and products
// are the same exact or correctly rounded operations on every lane type,
// so every entry gives the same bits.
#pragma once

#include "response/complex.h"
#include "response/double_double.h"
#include "response/grid_transform.h"
#include "response/precision.h"

#include <cstdint>

namespace {

template <typename Lane> struct dd_point {
  double_double<Lane> re;
  double_double<Lane> im;
};

template <typename Lane> inline dd_point<Lane> dd_point_at(const unit_value_parts &z, int32_t at) {
  using L = lane_traits<Lane>;
  return {{L::load(z.re_hi + at), L::load(z.re_lo + at)},
          {L::load(z.im_hi + at), L::load(z.im_lo + at)}};
}

template <typename Lane>
inline void dd_point_store(const unit_value_parts &z, int32_t at, const dd_point<Lane> &v) {
  using L = lane_traits<Lane>;
  L::store(z.re_hi + at, v.re.hi);
  L::store(z.re_lo + at, v.re.lo);
  L::store(z.im_hi + at, v.im.hi);
  L::store(z.im_lo + at, v.im.lo);
}

template <typename Lane>
inline dd_point<Lane> dd_point_gather(const unit_value_parts &z, const int32_t *index) {
  using L = lane_traits<Lane>;
  return {{L::gather(z.re_hi, index), L::gather(z.re_lo, index)},
          {L::gather(z.im_hi, index), L::gather(z.im_lo, index)}};
}

template <typename Lane>
inline dd_point<Lane> dd_point_product(const dd_point<Lane> &w, const dd_point<Lane> &b) {
  return {dd_add(dd_mul(w.re, b.re), dd_neg(dd_mul(w.im, b.im))),
          dd_add(dd_mul(w.re, b.im), dd_mul(w.im, b.re))};
}

// Where the twiddles of butterflies j ... j + width - 1 of a stage stand
// among the roots: at (j + l) N/h.
template <typename Lane> inline void twiddle_indices(int32_t j, int32_t stride, int32_t *index) {
  for (int32_t l = 0; l < lane_traits<Lane>::width; ++l) {
    index[l] = (j + l) * stride;
  }
}

// One stage of the double-double transform of length N on z, butterflies
// of half length h (a multiple of the lane width, or any h on the portable
// lane), twiddle e^{-j pi j N/h / N} for butterfly j, read from the roots.
template <typename Lane>
inline void dd_transform_stage(const unit_value_parts &z, const unit_value_parts &roots, int32_t n,
                               int32_t h) {
  using L = lane_traits<Lane>;
  int32_t index[L::width];
  for (int32_t start = 0; start < n; start += 2 * h) {
    for (int32_t j = 0; j < h; j += L::width) {
      twiddle_indices<Lane>(j, n / h, index);
      const dd_point<Lane> w = dd_point_gather<Lane>(roots, index);
      const dd_point<Lane> a = dd_point_at<Lane>(z, start + j);
      const dd_point<Lane> t = dd_point_product(w, dd_point_at<Lane>(z, start + j + h));
      dd_point_store<Lane>(z, start + j, {dd_add(a.re, t.re), dd_add(a.im, t.im)});
      dd_point_store<Lane>(z, start + j + h,
                           {dd_add(a.re, dd_neg(t.re)), dd_add(a.im, dd_neg(t.im))});
    }
  }
}

// The same stage in plain complex arithmetic on y, with the high parts of
// the roots as twiddles.
template <typename Lane>
inline void plain_transform_stage(double *y_re, double *y_im, const unit_value_parts &roots,
                                  int32_t n, int32_t h) {
  using L = lane_traits<Lane>;
  int32_t index[L::width];
  for (int32_t start = 0; start < n; start += 2 * h) {
    for (int32_t j = 0; j < h; j += L::width) {
      twiddle_indices<Lane>(j, n / h, index);
      const Lane w_re = L::gather(roots.re_hi, index);
      const Lane w_im = L::gather(roots.im_hi, index);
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

// The transforms of length N on inputs in bit-reversed order, radix 2,
// decimation in time: stages of half length below the lane width on the
// portable lane, the rest on Lane.
template <typename Lane>
void dd_transform(const unit_value_parts &z, const unit_value_parts &roots, int32_t n) {
  for (int32_t h = 1; h < n; h *= 2) {
    if (h < lane_traits<Lane>::width) {
      dd_transform_stage<double>(z, roots, n, h);
    } else {
      dd_transform_stage<Lane>(z, roots, n, h);
    }
  }
}

template <typename Lane>
void plain_transform(double *y_re, double *y_im, const unit_value_parts &roots, int32_t n) {
  for (int32_t h = 1; h < n; h *= 2) {
    if (h < lane_traits<Lane>::width) {
      plain_transform_stage<double>(y_re, y_im, roots, n, h);
    } else {
      plain_transform_stage<Lane>(y_re, y_im, roots, n, h);
    }
  }
}

// Calls pack(p, even) for each position p < N of a transform's bit-reversed
// inputs, even = 2m for the pair m whose index is p's reversal: each
// position in turn, so that the scattered accesses fall on the short
// coefficient array.
template <typename Pack> inline void for_each_pair_position(int32_t n, const Pack &pack) {
  int32_t m = 0; // the reversal of p, counted up in reversed bits
  for (int32_t p = 0; p < n; ++p) {
    pack(p, 2 * m);
    int32_t bit = n >> 1;
    while ((m & bit) != 0) {
      m ^= bit;
      bit >>= 1;
    }
    m |= bit;
  }
}

// The value of the real sequence at point i of the grid from the transform
// of its packed pairs: with Z_i and Z_k (k = N - i mod N), the even and odd
// parts E = (Z_i + conj Z_k)/2 and O = -j (Z_i - conj Z_k)/2, and the value
// E + root_i O; the point k is conj E + root_k conj O.
template <typename Number> struct unpacked_pair { Number e_re, e_im, o_re, o_im; };

inline dd_point<double> dd_unpacked(const unpacked_pair<double_double<double>> &p,
                                    const dd_point<double> &root, bool conjugate) {
  const double_double<double> e_im = conjugate ? dd_neg(p.e_im) : p.e_im;
  const double_double<double> o_im = conjugate ? dd_neg(p.o_im) : p.o_im;
  const dd_point<double> t = dd_point_product<double>(root, {p.o_re, o_im});
  return {dd_add(p.e_re, t.re), dd_add(e_im, t.im)};
}

inline complex_value plain_unpacked(const unpacked_pair<double> &p, double root_re, double root_im,
                                    bool conjugate) {
  const double e_im = conjugate ? -p.e_im : p.e_im;
  const double o_im = conjugate ? -p.o_im : p.o_im;
  return {p.e_re + (root_re * p.o_re - root_im * o_im), e_im + (root_re * o_im + root_im * p.o_re)};
}

// v = A - j d B, A the double-double value, B the plain one, d the point's
// offset, rounded to plain parts, and whether its bound (grid_transform.h)
// vouches for it.
inline void combine_point(const dd_point<double> &a, const complex_value &b, double d,
                          const transform_sums &sums, complex_value &value, std::uint8_t &vouched) {
  const double p_re = d * b.im;
  const double p_im = -(d * b.re);
  value = {a.re.hi + (a.re.lo + p_re), a.im.hi + (a.im.lo + p_im)};
  const double d_abs = std::fabs(d);
  const double b_abs = std::fabs(b.re) + std::fabs(b.im);
  const double v_abs = std::fabs(value.re) + std::fabs(value.im);
  const double bound =
      transform_bound_margin * (sums.fixed + d_abs * (sums.plain + 5.0 * unit_roundoff * b_abs) +
                                transform_offset_square_factor * (d_abs * d_abs) * sums.squares) +
      unit_roundoff * v_abs;
  const double tolerance_squared = acceptance_tolerance * acceptance_tolerance;
  vouched =
      bound * bound <= tolerance_squared * (value.re * value.re + value.im * value.im) ? 1 : 0;
}

// The values of the scaled coefficients c (nc of them, nc <= 2N) at the N
// points of the grid, their bounds' verdicts in vouched, from the grid's
// roots and offsets; z, y_re and y_im are the transforms' room.
template <typename Lane>
void grid_transform_values(const double *c, int32_t nc, const transform_grid &grid,
                           const transform_sums &sums, const transform_scratch &scratch,
                           complex_value *values, std::uint8_t *vouched) {
  const int32_t n = grid.n;
  const unit_value_parts &z = scratch.z;
  // z_m = c[2m] + j c[2m+1] and y_m = 2m c[2m] + j (2m+1) c[2m+1], zero
  // past nc.
  for_each_pair_position(n, [&](int32_t p, int32_t even) {
    const double re = even < nc ? c[even] : 0.0;
    const double im = even + 1 < nc ? c[even + 1] : 0.0;
    z.re_hi[p] = re;
    z.re_lo[p] = 0.0;
    z.im_hi[p] = im;
    z.im_lo[p] = 0.0;
    scratch.y_re[p] = static_cast<double>(even) * re;
    scratch.y_im[p] = static_cast<double>(even + 1) * im;
  });
  dd_transform<Lane>(z, grid.roots, n);
  plain_transform<Lane>(scratch.y_re, scratch.y_im, grid.roots, n);
  const auto half = [](double_double<double> v) {
    return double_double<double>{0.5 * v.hi, 0.5 * v.lo};
  };
  for (int32_t i = 0; i <= n / 2; ++i) {
    const int32_t k = (n - i) & (n - 1);
    const dd_point<double> zi = dd_point_at<double>(z, i);
    const dd_point<double> zk = dd_point_at<double>(z, k);
    const unpacked_pair<double_double<double>> dd_pair{
        half(dd_add(zi.re, zk.re)), half(dd_add(zi.im, dd_neg(zk.im))), half(dd_add(zi.im, zk.im)),
        half(dd_add(zk.re, dd_neg(zi.re)))};
    const double *y_re = scratch.y_re;
    const double *y_im = scratch.y_im;
    const unpacked_pair<double> plain_pair{0.5 * (y_re[i] + y_re[k]), 0.5 * (y_im[i] - y_im[k]),
                                           0.5 * (y_im[i] + y_im[k]), 0.5 * (y_re[k] - y_re[i])};
    const auto value_at = [&](int32_t point, bool conjugate) {
      const dd_point<double> root = dd_point_at<double>(grid.roots, point);
      combine_point(dd_unpacked(dd_pair, root, conjugate),
                    plain_unpacked(plain_pair, root.re.hi, root.im.hi, conjugate),
                    grid.offsets[point], sums, values[point], vouched[point]);
    };
    value_at(i, false);
    if (k != i) {
      value_at(k, true);
    }
  }
}

// How many of the N points of the grid have values below 2^-16 of the
// sum of |c_k| (sum_abs): those the plain stage can be expected to send on,
// counted from one plain transform at the exact angles i pi/N. It only
// decides whether the stage pays; no value comes from it.
template <typename Lane>
int32_t grid_transform_prediction(const double *c, int32_t nc, const transform_grid &grid,
                                  double sum_abs, const transform_scratch &scratch) {
  const int32_t n = grid.n;
  double *y_re = scratch.y_re;
  double *y_im = scratch.y_im;
  for_each_pair_position(n, [&](int32_t p, int32_t even) {
    y_re[p] = even < nc ? c[even] : 0.0;
    y_im[p] = even + 1 < nc ? c[even + 1] : 0.0;
  });
  plain_transform<Lane>(y_re, y_im, grid.roots, n);
  const double small = 0x1p-16 * sum_abs;
  const double small_squared = small * small;
  int32_t count = 0;
  for (int32_t i = 0; i <= n / 2; ++i) {
    const int32_t k = (n - i) & (n - 1);
    const unpacked_pair<double> pair{0.5 * (y_re[i] + y_re[k]), 0.5 * (y_im[i] - y_im[k]),
                                     0.5 * (y_im[i] + y_im[k]), 0.5 * (y_re[k] - y_re[i])};
    const auto small_at = [&](int32_t point, bool conjugate) {
      const complex_value v =
          plain_unpacked(pair, grid.roots.re_hi[point], grid.roots.im_hi[point], conjugate);
      return v.re * v.re + v.im * v.im < small_squared ? 1 : 0;
    };
    count += small_at(i, false) + (k != i ? small_at(k, true) : 0);
  }
  return count;
}

} // namespace
