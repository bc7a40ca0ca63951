// The lane type of the numerical core's kernels. A kernel is written once,
// as a template over its lane type, and instantiated once per type:
//   double      one point at a time, on any processor (the portable lane)
//   avx2_lane   four points in an AVX2 register
// Arithmetic is + - * / and unary - on both; the rest goes through
// lane_traits<Lane> (width, broadcast, load, store, gather, gather_records,
// load_pairs, store_pairs, store_reversed, store_integers), the overloads
// lane_abs, lane_floor, lane_sqrt, lane_power_of_two_below,
// lane_select_less, lane_product_remainder, lane_fused_multiply_add and
// lane_fused_negated_multiply_add below, and the comparisons and the
// selection at the end (a mask per lane: bool, or a register whose sign
// bits mark the lanes; lane_all tells whether every lane of a mask is set,
// lane_mark_where_not sets a flag in a byte per lane where it is not,
// lane_magnitude_range where |value| lies against the bounds of a range).
//
// How the AVX2 code is compiled. The AVX2 instantiations live in files of
// their own, *_avx2.cpp, that CMake compiles with -mavx2 -mfma; avx2_lane
// exists only where __AVX2__ and __FMA__ are defined, so in those files
// alone. Every file with kernels, portable or AVX2, is compiled with
// -ffp-contract=off: a * b + c is always two roundings, never a fused
// operation the other lane type lacks. A kernel that wants one rounding asks
// for it by name (lane_fused_multiply_add), and the portable lane gives the
// same bits as the AVX2 instruction.
// Everything in this header and in the kernel texts sits in an unnamed
// namespace, so each file has its own private copy of every inline function
// and the linker can never pick an AVX2 copy for a portable caller. The AVX2
// files use no standard-library function that could be emitted out of line,
// and are entered only through the kernel table after the CPU probe has
// seen AVX2 and FMA (grid_kernels.h). A processor without them never runs
// an AVX2 instruction. MinGW cannot align its stack to 32 bytes, so the
// Windows build assembles those files with unaligned vector moves
// throughout.
//
// The exact remainder of a product, a * b - fl(a * b), is a fused
// multiply-subtract in the AVX2 lane and Dekker's splitting in the portable
// lane (an fma there only where the build targets hardware FMA). Both are
// exact while |a|, |b| < 2^995 and the remainder is not subnormal, so the
// two lanes give the same bits; the core keeps its values in that range.
#pragma once

#include "response/precision.h"

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#define SORVANE_LANES_AVX2 1
#endif

namespace {

template <typename Lane> struct lane_traits;

template <> struct lane_traits<double> {
  static constexpr int width = 1;
  static double broadcast(double value) { return value; }
  static double load(const double *from) { return *from; }
  static void store(double *to, double value) { *to = value; }
  // from[index[0]]
  static double gather(const double *from, const int32_t *index) { return from[*index]; }
  // The lanes, whole numbers below 2^31, as integers.
  static void store_integers(int32_t *to, double value) { *to = static_cast<int32_t>(value); }
  // The lanes in reverse order from to on (one lane: as store).
  static void store_reversed(double *to, double value) { *to = value; }
  // The pair at from: first = from[0], second = from[1].
  static void load_pairs(const double *from, double &first, double &second) {
    first = from[0];
    second = from[1];
  }
  // The pair at to: to[0] = first, to[1] = second.
  static void store_pairs(double *to, double first, double second) {
    to[0] = first;
    to[1] = second;
  }
  // The four doubles of the record at from + index[0], one part each.
  static void gather_records(const double *from, const int32_t *index, double part[4]) {
    const double *record = from + *index;
    for (int k = 0; k < 4; ++k) {
      part[k] = record[k];
    }
  }
};

inline double lane_abs(double value) { return std::fabs(value); }
inline double lane_floor(double value) { return std::floor(value); }
inline double lane_sqrt(double value) { return std::sqrt(value); }
// The power of two at or below |value| (precision.h).
inline double lane_power_of_two_below(double value) { return power_of_two_below(value); }
// a < b ? x : y
inline double lane_select_less(double a, double b, double x, double y) { return a < b ? x : y; }

// a * b - p exactly, for p = fl(a * b).
inline double lane_product_remainder(double a, double b, double p) {
#if defined(__FMA__) || defined(__aarch64__)
  return std::fma(a, b, -p);
#else
  constexpr double splitter = 134217729.0; // 2^27 + 1
  const double ta = splitter * a;
  const double ah = ta - (ta - a);
  const double al = a - ah;
  const double tb = splitter * b;
  const double bh = tb - (tb - b);
  const double bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

// a * b + c rounded once, to nearest, as a fused multiply-add rounds it.
// Without hardware FMA: the exact product p + e, the exact sum c + p = s + t
// (Knuth's two-sum), then t + e rounded to odd (the two-sum's rounding, moved
// one step to the odd neighbour when it was inexact and landed on an even
// one) and added to s: Boldo and Melquiond's emulation, which rounds the
// exact s + t + e once. A zero takes its sign from fl(a * b) + c, as the fused
// operation's does. Exact in the range where lane_product_remainder is; it
// costs some 40 operations where the instruction is one.
inline double lane_fused_multiply_add(double a, double b, double c) {
#if defined(__FMA__) || defined(__aarch64__)
  return std::fma(a, b, c);
#else
  auto two_sum = [](double x, double y, double &error) {
    const double sum = x + y;
    const double y_part = sum - x;
    error = (x - (sum - y_part)) + (y - y_part);
    return sum;
  };
  const double p = a * b;
  const double e = lane_product_remainder(a, b, p);
  double t = 0.0;
  const double s = two_sum(c, p, t);
  double rest = 0.0;
  double odd = two_sum(t, e, rest);
  auto bits = std::bit_cast<std::uint64_t>(odd);
  if (rest != 0.0 && (bits & 1U) == 0) {
    // Towards the exact value: away from zero when rest has odd's sign.
    bits = (rest > 0.0) == (odd > 0.0) ? bits + 1 : bits - 1;
    odd = std::bit_cast<double>(bits);
  }
  const double z = s + odd;
  return z != 0.0 ? z : p + c;
#endif
}

// c - a * b rounded once.
inline double lane_fused_negated_multiply_add(double a, double b, double c) {
  return lane_fused_multiply_add(-a, b, c);
}

#if defined(SORVANE_LANES_AVX2)

struct avx2_lane {
  __m256d v;
};

inline avx2_lane operator+(avx2_lane a, avx2_lane b) { return {_mm256_add_pd(a.v, b.v)}; }
inline avx2_lane operator-(avx2_lane a, avx2_lane b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline avx2_lane operator*(avx2_lane a, avx2_lane b) { return {_mm256_mul_pd(a.v, b.v)}; }
inline avx2_lane operator/(avx2_lane a, avx2_lane b) { return {_mm256_div_pd(a.v, b.v)}; }
inline avx2_lane operator-(avx2_lane a) { return {_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))}; }

inline avx2_lane lane_abs(avx2_lane a) { return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)}; }
inline avx2_lane lane_floor(avx2_lane a) { return {_mm256_floor_pd(a.v)}; }
inline avx2_lane lane_sqrt(avx2_lane a) { return {_mm256_sqrt_pd(a.v)}; }
inline avx2_lane lane_power_of_two_below(avx2_lane a) {
  return {_mm256_and_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7ff0000000000000)))};
}
inline avx2_lane lane_select_less(avx2_lane a, avx2_lane b, avx2_lane x, avx2_lane y) {
  return {_mm256_blendv_pd(y.v, x.v, _mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ))};
}

inline avx2_lane lane_product_remainder(avx2_lane a, avx2_lane b, avx2_lane p) {
  return {_mm256_fmsub_pd(a.v, b.v, p.v)};
}
inline avx2_lane lane_fused_multiply_add(avx2_lane a, avx2_lane b, avx2_lane c) {
  return {_mm256_fmadd_pd(a.v, b.v, c.v)};
}
inline avx2_lane lane_fused_negated_multiply_add(avx2_lane a, avx2_lane b, avx2_lane c) {
  return {_mm256_fnmadd_pd(a.v, b.v, c.v)};
}

template <> struct lane_traits<avx2_lane> {
  static constexpr int width = 4;
  static avx2_lane broadcast(double value) { return {_mm256_set1_pd(value)}; }
  static avx2_lane load(const double *from) { return {_mm256_loadu_pd(from)}; }
  static void store(double *to, avx2_lane value) { _mm256_storeu_pd(to, value.v); }
  // from[index[0]], ..., from[index[3]]
  static avx2_lane gather(const double *from, const int32_t *index) {
    return {_mm256_set_pd(from[index[3]], from[index[2]], from[index[1]], from[index[0]])};
  }
  // The lanes, whole numbers below 2^31, as integers.
  static void store_integers(int32_t *to, avx2_lane value) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm256_cvttpd_epi32(value.v));
  }
  // to[0] = lane 3, ..., to[3] = lane 0.
  static void store_reversed(double *to, avx2_lane value) {
    _mm256_storeu_pd(to, _mm256_permute4x64_pd(value.v, 0x1b));
  }
  // The four consecutive pairs at from, split: first holds element 0 of
  // each pair, second element 1. Two loads and four shuffles.
  static void load_pairs(const double *from, avx2_lane &first, avx2_lane &second) {
    const __m256d pairs_01 = _mm256_loadu_pd(from);
    const __m256d pairs_23 = _mm256_loadu_pd(from + 4);
    const __m256d pairs_02 = _mm256_permute2f128_pd(pairs_01, pairs_23, 0x20);
    const __m256d pairs_13 = _mm256_permute2f128_pd(pairs_01, pairs_23, 0x31);
    first = {_mm256_unpacklo_pd(pairs_02, pairs_13)};
    second = {_mm256_unpackhi_pd(pairs_02, pairs_13)};
  }
  // The inverse of load_pairs: lane k of first and of second as the pair
  // at to + 2k.
  static void store_pairs(double *to, avx2_lane first, avx2_lane second) {
    const __m256d pairs_02 = _mm256_unpacklo_pd(first.v, second.v);
    const __m256d pairs_13 = _mm256_unpackhi_pd(first.v, second.v);
    _mm256_storeu_pd(to, _mm256_permute2f128_pd(pairs_02, pairs_13, 0x20));
    _mm256_storeu_pd(to + 4, _mm256_permute2f128_pd(pairs_02, pairs_13, 0x31));
  }
  // The records of four doubles at from + index[lane], transposed: part k
  // holds double k of each lane's record. One load a record.
  static void gather_records(const double *from, const int32_t *index, avx2_lane part[4]) {
    const __m256d r0 = _mm256_loadu_pd(from + index[0]);
    const __m256d r1 = _mm256_loadu_pd(from + index[1]);
    const __m256d r2 = _mm256_loadu_pd(from + index[2]);
    const __m256d r3 = _mm256_loadu_pd(from + index[3]);
    const __m256d even_01 = _mm256_unpacklo_pd(r0, r1); // parts 0 and 2 of lanes 0, 1
    const __m256d even_23 = _mm256_unpacklo_pd(r2, r3);
    const __m256d odd_01 = _mm256_unpackhi_pd(r0, r1); // parts 1 and 3 of lanes 0, 1
    const __m256d odd_23 = _mm256_unpackhi_pd(r2, r3);
    part[0] = {_mm256_permute2f128_pd(even_01, even_23, 0x20)};
    part[1] = {_mm256_permute2f128_pd(odd_01, odd_23, 0x20)};
    part[2] = {_mm256_permute2f128_pd(even_01, even_23, 0x31)};
    part[3] = {_mm256_permute2f128_pd(odd_01, odd_23, 0x31)};
  }
};

#endif

// Comparisons (false where either value is NaN), the sign bit, NaN, the
// mask operations, and the selection mask ? if_true : if_false per lane.
inline bool lane_less(double a, double b) { return a < b; }
inline bool lane_less_equal(double a, double b) { return a <= b; }
inline bool lane_equal(double a, double b) { return a == b; }
inline bool lane_sign_bit(double a) { return __builtin_signbit(a) != 0; }
inline bool lane_is_nan(double a) { return a != a; }
inline bool lane_or(bool a, bool b) { return a || b; }
inline bool lane_and(bool a, bool b) { return a && b; }
inline bool lane_xor(bool a, bool b) { return a != b; }
inline double lane_select(bool mask, double if_true, double if_false) {
  return mask ? if_true : if_false;
}
// Whether the mask is set in every lane.
inline bool lane_all(bool mask) { return mask; }
// to[lane] |= flag for every lane where the mask is not set.
inline void lane_mark_where_not(bool mask, std::uint8_t *to, std::uint8_t flag) {
  *to = static_cast<std::uint8_t>(*to | (mask ? 0 : flag));
}

#if defined(SORVANE_LANES_AVX2)

// Only the sign bit of each lane counts, as in the blend that selects.
struct avx2_mask {
  __m256d v;
};

inline avx2_mask lane_less(avx2_lane a, avx2_lane b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
}
inline avx2_mask lane_less_equal(avx2_lane a, avx2_lane b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)};
}
inline avx2_mask lane_equal(avx2_lane a, avx2_lane b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)};
}
inline avx2_mask lane_sign_bit(avx2_lane a) { return {a.v}; }
inline avx2_mask lane_is_nan(avx2_lane a) { return {_mm256_cmp_pd(a.v, a.v, _CMP_UNORD_Q)}; }
inline avx2_mask lane_or(avx2_mask a, avx2_mask b) { return {_mm256_or_pd(a.v, b.v)}; }
inline avx2_mask lane_and(avx2_mask a, avx2_mask b) { return {_mm256_and_pd(a.v, b.v)}; }
inline avx2_mask lane_xor(avx2_mask a, avx2_mask b) { return {_mm256_xor_pd(a.v, b.v)}; }
inline avx2_lane lane_select(avx2_mask mask, avx2_lane if_true, avx2_lane if_false) {
  return {_mm256_blendv_pd(if_false.v, if_true.v, mask.v)};
}
inline bool lane_all(avx2_mask mask) { return _mm256_movemask_pd(mask.v) == 0xf; }
// The four bits of the unset lanes spread to the low bits of four bytes
// (the shifted copies do not overlap, so the product carries nothing),
// times the flag, and or-ed into the four bytes at once.
inline void lane_mark_where_not(avx2_mask mask, std::uint8_t *to, std::uint8_t flag) {
  const auto unset = static_cast<std::uint32_t>(_mm256_movemask_pd(mask.v) ^ 0xf);
  const std::uint32_t flags = ((unset * 0x204081U) & 0x01010101U) * flag;
  std::uint32_t bytes = 0;
  __builtin_memcpy(&bytes, to, sizeof bytes);
  bytes |= flags;
  __builtin_memcpy(to, &bytes, sizeof bytes);
}

#endif

// Where |value| lies against the bounds of the range that a kernel's plain
// formula needs: above = low < |value|, below = |value| < high, both false
// for NaN.
template <typename Lane> auto lane_magnitude_range(Lane value, double low, double high) {
  using mask = decltype(lane_less(value, value));
  struct range {
    mask above;
    mask below;
  };
  const Lane magnitude = lane_abs(value);
  return range{lane_less(lane_traits<Lane>::broadcast(low), magnitude),
               lane_less(magnitude, lane_traits<Lane>::broadcast(high))};
}

} // namespace
