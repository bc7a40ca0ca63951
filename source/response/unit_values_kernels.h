// Kernel text of the unit-values stage, written once over the lane type
// (lanes.h) and instantiated once per entry by make_entry
// (grid_kernel_entry.h), reading the two-level tables that
// taylor_tables_kernels.h fills:
//   unit_values     e^{-j w_i} in double-double at the grid's own w_i, from
//                   the tables and the small offset w_i - i*pi/N
//   plain_unit_values  the same rounded to plain doubles, more cheaply
//   plain_mirrored_units  the same for the pairs of points i and N - i of
//                   the whole grid, one angle sum a pair
#pragma once

#include "response/double_double.h"
#include "response/grid.h"
#include "response/taylor_tables_kernels.h"
#include "response/unit_values.h"

#include <cstdint>

namespace {

// w_i - i*pi/N in double-double, for the grid's w_i = ((i * (1/N)) * 0.5) *
// fl(2pi): N*w_i - i*pi with every product exact (the high parts cancel
// exactly), the small remainders summed in double-double, times 1/N in
// double-double. Relative error about 2^-100.
template <typename Lane>
inline double_double<Lane> frequency_offset(Lane i, Lane w, const unit_table_request &request) {
  using L = lane_traits<Lane>;
  const double_double<Lane> nw = two_prod(L::broadcast(request.n), w);
  const double_double<Lane> high = two_prod(i, L::broadcast(pi_high));
  const double_double<Lane> mid = two_prod(i, L::broadcast(pi_mid));
  double_double<Lane> sum = two_sum(nw.hi - high.hi, nw.lo);
  sum = dd_add(sum, double_double<Lane>{-high.lo, -mid.hi});
  sum = dd_add(sum, double_double<Lane>{-mid.lo, -(i * L::broadcast(pi_low))});
  return dd_mul(sum, dd_broadcast<Lane>(request.reciprocal));
}

// w_i - i*pi/N in plain precision, within a few units in its last place
// (below 2^-102 absolute): the exact products as above, the remainders
// summed in plain arithmetic.
template <typename Lane>
inline Lane plain_frequency_offset(Lane i, Lane w, const unit_table_request &request) {
  using L = lane_traits<Lane>;
  const double_double<Lane> nw = two_prod(L::broadcast(request.n), w);
  const double_double<Lane> high = two_prod(i, L::broadcast(pi_high));
  const Lane sum = (((nw.hi - high.hi) + nw.lo) - high.lo) - i * L::broadcast(pi_mid);
  return sum * L::broadcast(request.reciprocal.hi);
}

// The grid's w_i, as grid.cpp forms it.
template <typename Lane> inline Lane grid_frequency(Lane i, const unit_table_request &request) {
  using L = lane_traits<Lane>;
  return ((i * L::broadcast(request.reciprocal.hi)) * L::broadcast(0.5)) *
         L::broadcast(grid_two_pi);
}

template <typename Lane> struct gathered_entry {
  double_double<Lane> cos;
  double_double<Lane> sin;
};

template <typename Lane>
inline gathered_entry<Lane> gather_entries(const double *records, const int32_t *index) {
  Lane part[4];
  lane_traits<Lane>::gather_records(records, index, part);
  return {{part[0], part[1]}, {part[2], part[3]}};
}

// The table entries of width listed points, and how to unfold them: the
// point index as a double, the coarse and the fine entry, and the factors
// of the unfolding (see fold_points).
template <typename Lane> struct point_entries {
  Lane index;
  gathered_entry<Lane> coarse;
  gathered_entry<Lane> fine;
  Lane swap;
  Lane keep;
  Lane cos_sign;
};

// Points folded at a time: the folding of a chunk runs ahead of its table
// loads, so that their long chain of dependences does not hold up the
// arithmetic.
constexpr int32_t fold_chunk = 64;

// The folding of a chunk of listed points: where each one's entries are in
// the two levels, and the factors that unfold them.
struct folded_chunk {
  alignas(32) double index[fold_chunk];
  alignas(32) double swap[fold_chunk];
  alignas(32) double cos_sign[fold_chunk];
  int32_t coarse[fold_chunk];
  int32_t fine[fold_chunk];
};

// Point i of N lies at i*pi/N = k*pi/(2N), k = 2i < 2N; with t = |k - N|
// it folds onto m*pi/(2N), 0 <= m <= N/2:
//   first eighth   2k <= N              m = k       cos C, sin S
//   second         N/2 < k <= N         m = N - k   cos S, sin C
//   third          N < k, 2(k-N) <= N   m = k - N   cos -S, sin C
//   fourth         the rest             m = 2N - k  cos -C, sin S
// All of it integers held exactly in doubles, so the lanes compute it; count
// is at most fold_chunk and a multiple of the lane width.
template <typename Lane>
inline void fold_points(const unit_table_request &request, const unit_table_view &tables,
                        const int32_t *points, int32_t count, folded_chunk &f) {
  using L = lane_traits<Lane>;
  for (int32_t j = 0; j < count; ++j) {
    f.index[j] = static_cast<double>(points[j]);
  }
  const Lane n = L::broadcast(request.n);
  const Lane one = L::broadcast(1.0);
  const Lane zero = L::broadcast(0.0);
  const Lane half = L::broadcast(0.5);
  const Lane step = L::broadcast(static_cast<double>(tables.step));
  const Lane inverse_step = L::broadcast(tables.inverse_step);
  for (int32_t j = 0; j < count; j += L::width) {
    const Lane i = L::load(f.index + j);
    const Lane k = i + i;
    const Lane t = lane_abs(k - n);
    // Swapped in the second and third eighths; a tie 2t = N (k = N/2 or
    // 3N/2) counts to the first and to the third.
    const Lane upper = lane_select_less(n, k, one, zero);
    const Lane swap = lane_select_less(t + t, n + half * upper, one, zero);
    const Lane m = swap * t + (one - swap) * (n - t);
    // m = q * step + r: the quotient of m + 1/2 is never within rounding
    // of an integer, so its floor is exact.
    const Lane q = lane_floor((m + half) * inverse_step);
    L::store(f.swap + j, swap);
    L::store(f.cos_sign + j, one - (upper + upper));
    L::store_integers(f.coarse + j, L::broadcast(4.0) * q);
    L::store_integers(f.fine + j, L::broadcast(4.0) * (m - q * step));
  }
}

template <typename Lane>
inline point_entries<Lane> entries_at(const unit_table_view &tables, const folded_chunk &f,
                                      int32_t j) {
  using L = lane_traits<Lane>;
  const Lane swap = L::load(f.swap + j);
  return {L::load(f.index + j),
          gather_entries<Lane>(tables.coarse, f.coarse + j),
          gather_entries<Lane>(tables.fine, f.fine + j),
          swap,
          L::broadcast(1.0) - swap,
          L::load(f.cos_sign + j)};
}

// cos and sin of i*pi/N from those of the folded angle: products by 0, 1
// or -1 and sums with a zero, all exact.
template <typename Lane>
inline gathered_entry<Lane> unfolded_by(Lane swap, Lane keep, Lane cos_sign,
                                        const gathered_entry<Lane> &f) {
  return {{cos_sign * (keep * f.cos.hi + swap * f.sin.hi),
           cos_sign * (keep * f.cos.lo + swap * f.sin.lo)},
          {keep * f.sin.hi + swap * f.cos.hi, keep * f.sin.lo + swap * f.cos.lo}};
}

template <typename Lane>
inline gathered_entry<Lane> unfolded(const point_entries<Lane> &e, const gathered_entry<Lane> &f) {
  return unfolded_by(e.swap, e.keep, e.cos_sign, f);
}

// Calls body(j, entries) for each lane of the count listed points (count a
// multiple of the lane width), with the table entries of points j ...
// j + width - 1; each chunk of points is folded ahead of its table loads.
template <typename Lane, typename Body>
inline void for_each_entry(const unit_table_request &request, const unit_table_view &tables,
                           const int32_t *points, int32_t count, Body body) {
  using L = lane_traits<Lane>;
  folded_chunk f;
  for (int32_t j = 0; j < count; j += L::width) {
    if (j % fold_chunk == 0) {
      fold_points<Lane>(request, tables, points + j,
                        count - j < fold_chunk ? count - j : fold_chunk, f);
    }
    body(j, entries_at<Lane>(tables, f, j % fold_chunk));
  }
}

// cos and sin of i*pi/N in double-double from a point's table entries: the
// coarse and the fine entry combined by the angle-sum formulas, unfolded.
template <typename Lane>
inline gathered_entry<Lane> exact_angle_unit(const point_entries<Lane> &e) {
  const gathered_entry<Lane> &a = e.coarse;
  const gathered_entry<Lane> &b = e.fine;
  return unfolded(e, {dd_add(dd_mul(a.cos, b.cos), dd_neg(dd_mul(a.sin, b.sin))),
                      dd_add(dd_mul(a.sin, b.cos), dd_mul(a.cos, b.sin))});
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
  for_each_entry<Lane>(
      request, tables, points, count, [&](int32_t j, const point_entries<Lane> &e) {
        const gathered_entry<Lane> u = exact_angle_unit(e);
        const double_double<Lane> d =
            frequency_offset(e.index, grid_frequency(e.index, request), request);
        const Lane half_d2 = (L::broadcast(0.5) * d.hi) * d.hi;
        const double_double<Lane> cos_turned = dd_add(u.cos, dd_neg(dd_mul(u.sin, d)));
        const double_double<Lane> sin_turned = dd_add(u.sin, dd_mul(u.cos, d));
        const double_double<Lane> cos_w =
            fast_two_sum(cos_turned.hi, cos_turned.lo - u.cos.hi * half_d2);
        const double_double<Lane> sin_w =
            fast_two_sum(sin_turned.hi, sin_turned.lo - u.sin.hi * half_d2);
        L::store(out.re_hi + j, cos_w.hi);
        L::store(out.re_lo + j, cos_w.lo);
        L::store(out.im_hi + j, -sin_w.hi);
        L::store(out.im_lo + j, -sin_w.lo);
      });
}

// The roots of unity of the grid, e^{-j i pi/N} in double-double (the
// units before their turn by the offset), for the count listed points
// (count a multiple of the lane width).
template <typename Lane>
void grid_roots(const unit_table_request &request, const unit_table_view &tables,
                const int32_t *points, int32_t count, const unit_value_parts &out) {
  using L = lane_traits<Lane>;
  for_each_entry<Lane>(request, tables, points, count,
                       [&](int32_t j, const point_entries<Lane> &e) {
                         const gathered_entry<Lane> u = exact_angle_unit(e);
                         L::store(out.re_hi + j, u.cos.hi);
                         L::store(out.re_lo + j, u.cos.lo);
                         L::store(out.im_hi + j, -u.sin.hi);
                         L::store(out.im_lo + j, -u.sin.lo);
                       });
}

// hi + lo of a * b to within 2^-104 relative, unnormalised: the exact
// product of the high parts, the cross terms in plain arithmetic.
template <typename Lane>
inline double_double<Lane> product_sketch(double_double<Lane> a, double_double<Lane> b) {
  const double_double<Lane> p = two_prod(a.hi, b.hi);
  return {p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi)};
}

// The angle sums of a folded chunk, before unfolding: cos hi, cos lo,
// sin hi, sin lo of each point's folded angle.
struct chunk_sums {
  alignas(32) double part[4][fold_chunk];
};

// The angle sums of the size points of a folded chunk, from exact products
// of the high parts of the two levels' entries with the rest in plain
// arithmetic.
template <typename Lane>
inline void plain_angle_sums(const unit_table_view &tables, const folded_chunk &f, int32_t size,
                             chunk_sums &sums) {
  using L = lane_traits<Lane>;
  for (int32_t j = 0; j < size; j += L::width) {
    const gathered_entry<Lane> a = gather_entries<Lane>(tables.coarse, f.coarse + j);
    const gathered_entry<Lane> b = gather_entries<Lane>(tables.fine, f.fine + j);
    const double_double<Lane> cc = product_sketch(a.cos, b.cos);
    const double_double<Lane> ss = product_sketch(a.sin, b.sin);
    const double_double<Lane> sc = product_sketch(a.sin, b.cos);
    const double_double<Lane> cs = product_sketch(a.cos, b.sin);
    const double_double<Lane> big_c = two_sum(cc.hi, -ss.hi);
    const double_double<Lane> big_s = two_sum(sc.hi, cs.hi);
    L::store(sums.part[0] + j, big_c.hi);
    L::store(sums.part[1] + j, big_c.lo + (cc.lo - ss.lo));
    L::store(sums.part[2] + j, big_s.hi);
    L::store(sums.part[3] + j, big_s.lo + (sc.lo + cs.lo));
  }
}

// The plain unit of the width points at position j of a folded chunk, from
// the angle sums (those of the chunk, or of a chunk of points that fold onto
// the same entries): unfolded, then turned by the offset d.
template <typename Lane> struct plain_unit {
  Lane re;
  Lane im;
};

template <typename Lane>
inline plain_unit<Lane> plain_unit_at(const unit_table_request &request, const folded_chunk &f,
                                      const chunk_sums &sums, int32_t j) {
  using L = lane_traits<Lane>;
  const Lane swap = L::load(f.swap + j);
  const gathered_entry<Lane> u =
      unfolded_by(swap, L::broadcast(1.0) - swap, L::load(f.cos_sign + j),
                  {{L::load(sums.part[0] + j), L::load(sums.part[1] + j)},
                   {L::load(sums.part[2] + j), L::load(sums.part[3] + j)}});
  const Lane index = L::load(f.index + j);
  const Lane d = plain_frequency_offset(index, grid_frequency(index, request), request);
  const Lane half_d2 = (L::broadcast(0.5) * d) * d;
  return {u.cos.hi + ((u.cos.lo - u.sin.hi * d) - u.cos.hi * half_d2),
          -(u.sin.hi + ((u.sin.lo + u.cos.hi * d) - u.sin.hi * half_d2))};
}

// e^{-j w_i} rounded to plain doubles for the count listed points, as
// unit_values forms it but with the cheaper arithmetic that rounding
// allows: the angle sums from exact products of the high parts with the
// rest in plain arithmetic, the offset d (below 2^-51) in plain precision.
// Each part is the exact value rounded to nearest, give or take 2^-100.
// Each chunk in two passes, the angle sums of all its points, then their
// unfolding and turning, so that each vector's chain of dependent steps is
// two shorter ones the processor can overlap.
template <typename Lane>
void plain_unit_values(const unit_table_request &request, const unit_table_view &tables,
                       const int32_t *points, int32_t count, double *re, double *im) {
  using L = lane_traits<Lane>;
  folded_chunk f;
  chunk_sums sums;
  for (int32_t first = 0; first < count; first += fold_chunk) {
    const int32_t size = count - first < fold_chunk ? count - first : fold_chunk;
    fold_points<Lane>(request, tables, points + first, size, f);
    plain_angle_sums<Lane>(tables, f, size, sums);
    for (int32_t j = 0; j < size; j += L::width) {
      const plain_unit<Lane> u = plain_unit_at<Lane>(request, f, sums, j);
      L::store(re + first + j, u.re);
      L::store(im + first + j, u.im);
    }
  }
}

// The plain units of points 1 ... pairs and of their mirrors N - 1 ...
// N - pairs (pairs a multiple of the lane width, at most (N - 1) / 2), each
// the bits plain_unit_values gives. A point and its mirror fold onto the
// same entries (|2i - N| is the same for both), so one angle sum serves
// both; only the unfolding and the offset are each point's own. The
// mirrors are folded in descending order, lane for lane with their points,
// and stored in reverse.
template <typename Lane>
void plain_mirrored_units(const unit_table_request &request, const unit_table_view &tables,
                          int32_t pairs, double *re, double *im) {
  using L = lane_traits<Lane>;
  folded_chunk lower;
  folded_chunk upper;
  chunk_sums sums;
  int32_t points[fold_chunk];
  int32_t mirrors[fold_chunk];
  for (int32_t first = 0; first < pairs; first += fold_chunk) {
    const int32_t size = pairs - first < fold_chunk ? pairs - first : fold_chunk;
    for (int32_t j = 0; j < size; ++j) {
      points[j] = 1 + first + j;
      mirrors[j] = request.n_points - points[j];
    }
    fold_points<Lane>(request, tables, points, size, lower);
    fold_points<Lane>(request, tables, mirrors, size, upper);
    plain_angle_sums<Lane>(tables, lower, size, sums);
    for (int32_t j = 0; j < size; j += L::width) {
      const plain_unit<Lane> u = plain_unit_at<Lane>(request, lower, sums, j);
      L::store(re + points[j], u.re);
      L::store(im + points[j], u.im);
      const plain_unit<Lane> v = plain_unit_at<Lane>(request, upper, sums, j);
      const int32_t last = mirrors[j + L::width - 1];
      L::store_reversed(re + last, v.re);
      L::store_reversed(im + last, v.im);
    }
  }
}

} // namespace
