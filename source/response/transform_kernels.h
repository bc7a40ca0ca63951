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
// decimation in time, from the stage of half length 4 on (the packing does
// the first two): stages of half length below the lane width on the
// portable lane, the rest on Lane.
template <typename Lane>
void dd_transform(const unit_value_parts &z, const unit_value_parts &roots, int32_t n) {
  for (int32_t h = 4; h < n; h *= 2) {
    if (h < lane_traits<Lane>::width) {
      dd_transform_stage<double>(z, roots, n, h);
    } else {
      dd_transform_stage<Lane>(z, roots, n, h);
    }
  }
}

template <typename Lane>
void plain_transform(double *y_re, double *y_im, const unit_value_parts &roots, int32_t n) {
  for (int32_t h = 4; h < n; h *= 2) {
    if (h < lane_traits<Lane>::width) {
      plain_transform_stage<double>(y_re, y_im, roots, n, h);
    } else {
      plain_transform_stage<Lane>(y_re, y_im, roots, n, h);
    }
  }
}

// The inputs of a transform in bit-reversed order with its first two
// stages done: for each run of four positions p = 4t, the pairs whose
// indices are the reversals of p ... p + 3, m, m + N/2, m + N/4 and
// m + 3N/4 (m the reversal of t among N/4), through the butterflies of
// half length 1 (twiddle 1) and 2 (twiddles 1 and -j, exact). pair(m)
// gives the packed input of pair m, add and subtract the sums of the
// arithmetic at hand, turn(v) is -j v, store(p, value) keeps a value. Each run of positions
// in turn, so that the scattered accesses fall on the short coefficient
// array.
template <typename Pair, typename Add, typename Subtract, typename Turn, typename Store>
inline void pack_first_stages(int32_t n, const Pair &pair, const Add &add, const Subtract &subtract,
                              const Turn &turn, const Store &store) {
  const int32_t quarter = n / 4;
  int32_t m = 0; // the reversal of t among N/4, counted up in reversed bits
  for (int32_t t = 0; t < quarter; ++t) {
    const auto x0 = pair(m);
    const auto x1 = pair(m + 2 * quarter);
    const auto x2 = pair(m + quarter);
    const auto x3 = pair(m + 3 * quarter);
    const auto s0 = add(x0, x1);
    const auto d0 = subtract(x0, x1);
    const auto s1 = add(x2, x3);
    const auto d1 = subtract(x2, x3);
    const auto turned = turn(d1);
    store(4 * t, add(s0, s1));
    store(4 * t + 1, add(d0, turned));
    store(4 * t + 2, subtract(s0, s1));
    store(4 * t + 3, subtract(d0, turned));
    int32_t bit = quarter >> 1;
    while ((m & bit) != 0) {
      m ^= bit;
      bit >>= 1;
    }
    m |= bit;
  }
}

// A complex value of the double-double transform, and its sums.
struct dd_complex_scalar {
  double_double<double> re;
  double_double<double> im;
};

// The double-double transform's inputs: pair(m) as a complex value of plain
// parts.
template <typename Pair>
inline void pack_dd(int32_t n, const Pair &pair, const unit_value_parts &z) {
  pack_first_stages(
      n,
      [&](int32_t m) {
        const complex_value v = pair(m);
        return dd_complex_scalar{{v.re, 0.0}, {v.im, 0.0}};
      },
      [](const dd_complex_scalar &a, const dd_complex_scalar &b) {
        return dd_complex_scalar{dd_add(a.re, b.re), dd_add(a.im, b.im)};
      },
      [](const dd_complex_scalar &a, const dd_complex_scalar &b) {
        return dd_complex_scalar{dd_add(a.re, dd_neg(b.re)), dd_add(a.im, dd_neg(b.im))};
      },
      [](const dd_complex_scalar &v) {
        return dd_complex_scalar{v.im, dd_neg(v.re)};
      },
      [&](int32_t p, const dd_complex_scalar &v) {
        z.re_hi[p] = v.re.hi;
        z.re_lo[p] = v.re.lo;
        z.im_hi[p] = v.im.hi;
        z.im_lo[p] = v.im.lo;
      });
}

// The plain transform's inputs.
template <typename Pair>
inline void pack_plain(int32_t n, const Pair &pair, double *y_re, double *y_im) {
  pack_first_stages(
      n, pair,
      [](const complex_value &a, const complex_value &b) {
        return complex_value{a.re + b.re, a.im + b.im};
      },
      [](const complex_value &a, const complex_value &b) {
        return complex_value{a.re - b.re, a.im - b.im};
      },
      [](const complex_value &v) {
        return complex_value{v.im, -v.re};
      },
      [&](int32_t p, const complex_value &v) {
        y_re[p] = v.re;
        y_im[p] = v.im;
      });
}

// Pair m of the coefficients, c[2m] + j c[2m+1] (zero past nc), and the
// same weighted by the powers, 2m c[2m] + j (2m+1) c[2m+1].
inline complex_value coefficient_pair(const double *c, int32_t nc, int32_t m) {
  const int32_t even = 2 * m;
  return {even < nc ? c[even] : 0.0, even + 1 < nc ? c[even + 1] : 0.0};
}

inline complex_value weighted_pair(const double *c, int32_t nc, int32_t m) {
  const complex_value v = coefficient_pair(c, nc, m);
  return {static_cast<double>(2 * m) * v.re, static_cast<double>(2 * m + 1) * v.im};
}

// The unpacking of a transform of packed pairs at the width points i ...
// (Z the transform, k = N - i mod N): the even and odd parts
// E = (Z_i + conj Z_k)/2 and O = -j (Z_i - conj Z_k)/2, and the value of
// the real sequence E + root_i O.
template <typename Lane> inline void mirror_indices(int32_t i, int32_t n, int32_t *index) {
  for (int32_t l = 0; l < lane_traits<Lane>::width; ++l) {
    index[l] = (n - (i + l)) & (n - 1);
  }
}

template <typename Lane>
inline dd_point<Lane> dd_unpacked(const unit_value_parts &z, const unit_value_parts &roots,
                                  int32_t i, const int32_t *mirror) {
  using L = lane_traits<Lane>;
  const auto half = [](double_double<Lane> v) {
    const Lane one_half = L::broadcast(0.5);
    return double_double<Lane>{one_half * v.hi, one_half * v.lo};
  };
  const dd_point<Lane> zi = dd_point_at<Lane>(z, i);
  const dd_point<Lane> zk = dd_point_gather<Lane>(z, mirror);
  const dd_point<Lane> odd{half(dd_add(zi.im, zk.im)), half(dd_add(zk.re, dd_neg(zi.re)))};
  const dd_point<Lane> t = dd_point_product(dd_point_at<Lane>(roots, i), odd);
  return {dd_add(half(dd_add(zi.re, zk.re)), t.re),
          dd_add(half(dd_add(zi.im, dd_neg(zk.im))), t.im)};
}

template <typename Lane> struct plain_point {
  Lane re;
  Lane im;
};

template <typename Lane>
inline plain_point<Lane> plain_unpacked(const double *y_re, const double *y_im,
                                        const unit_value_parts &roots, int32_t i,
                                        const int32_t *mirror) {
  using L = lane_traits<Lane>;
  const Lane one_half = L::broadcast(0.5);
  const Lane yi_re = L::load(y_re + i);
  const Lane yi_im = L::load(y_im + i);
  const Lane yk_re = L::gather(y_re, mirror);
  const Lane yk_im = L::gather(y_im, mirror);
  const Lane even_re = one_half * (yi_re + yk_re);
  const Lane even_im = one_half * (yi_im - yk_im);
  const Lane odd_re = one_half * (yi_im + yk_im);
  const Lane odd_im = one_half * (yk_re - yi_re);
  const Lane r_re = L::load(roots.re_hi + i);
  const Lane r_im = L::load(roots.im_hi + i);
  return {even_re + (r_re * odd_re - r_im * odd_im), even_im + (r_re * odd_im + r_im * odd_re)};
}

// The values of the scaled coefficients c (nc of them, nc <= 2N) at the N
// points of the grid, v = A - j d B with A from the double-double
// transform, B from the plain one of k c_k and d the point's offset,
// rounded to plain parts; refused[i] set to 1 where the bound
// (grid_transform.h) does not vouch for v, 0 elsewhere. z, y_re and y_im
// are the transforms' room.
template <typename Lane>
void grid_transform_values(const double *c, int32_t nc, const transform_grid &grid,
                           const transform_sums &sums, const transform_scratch &scratch,
                           complex_value *values, std::uint8_t *refused) {
  using L = lane_traits<Lane>;
  const int32_t n = grid.n;
  pack_dd(
      n, [&](int32_t m) { return coefficient_pair(c, nc, m); }, scratch.z);
  pack_plain(
      n, [&](int32_t m) { return weighted_pair(c, nc, m); }, scratch.y_re, scratch.y_im);
  dd_transform<Lane>(scratch.z, grid.roots, n);
  plain_transform<Lane>(scratch.y_re, scratch.y_im, grid.roots, n);
  const Lane fixed = L::broadcast(sums.fixed);
  const Lane plain = L::broadcast(sums.plain);
  const Lane squares = L::broadcast(transform_offset_square_factor * sums.squares);
  const Lane margin = L::broadcast(transform_bound_margin);
  const Lane roundoff = L::broadcast(unit_roundoff);
  const Lane five_roundoffs = L::broadcast(5.0 * unit_roundoff);
  const Lane tolerance_squared = L::broadcast(acceptance_tolerance * acceptance_tolerance);
  int32_t mirror[L::width];
  for (int32_t i = 0; i < n; i += L::width) {
    mirror_indices<Lane>(i, n, mirror);
    const dd_point<Lane> a = dd_unpacked<Lane>(scratch.z, grid.roots, i, mirror);
    const plain_point<Lane> b =
        plain_unpacked<Lane>(scratch.y_re, scratch.y_im, grid.roots, i, mirror);
    const Lane d = L::load(grid.offsets + i);
    const Lane v_re = a.re.hi + (a.re.lo + d * b.im);
    const Lane v_im = a.im.hi + (a.im.lo - d * b.re);
    const Lane d_abs = lane_abs(d);
    const Lane b_abs = lane_abs(b.re) + lane_abs(b.im);
    const Lane bound =
        margin * (fixed + d_abs * (plain + five_roundoffs * b_abs) + (d_abs * d_abs) * squares) +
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

// How many of the N points of the grid have values below 2^-16 of the
// sum of |c_k| (sum_abs): those the plain stage can be expected to send on,
// counted from one plain transform at the exact angles i pi/N. It only
// decides whether the stage pays; no value comes from it.
template <typename Lane>
int32_t grid_transform_prediction(const double *c, int32_t nc, const transform_grid &grid,
                                  double sum_abs, const transform_scratch &scratch) {
  using L = lane_traits<Lane>;
  const int32_t n = grid.n;
  pack_plain(
      n, [&](int32_t m) { return coefficient_pair(c, nc, m); }, scratch.y_re, scratch.y_im);
  plain_transform<Lane>(scratch.y_re, scratch.y_im, grid.roots, n);
  const double small = 0x1p-16 * sum_abs;
  const Lane small_squared = L::broadcast(small * small);
  std::uint8_t *large = scratch.marks;
  int32_t mirror[L::width];
  for (int32_t i = 0; i < n; i += L::width) {
    mirror_indices<Lane>(i, n, mirror);
    const plain_point<Lane> v =
        plain_unpacked<Lane>(scratch.y_re, scratch.y_im, grid.roots, i, mirror);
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
