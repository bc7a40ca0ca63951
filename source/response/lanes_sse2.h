// The SSE2 lane: two doubles in an SSE2 register, and its masks. SSE2 is
// part of every x86-64 processor, so this entry runs wherever AVX2 is
// missing. SSE2 has no fused multiply-add (the kernels ask only for the
// exact remainder of a product, which Dekker's splitting gives), no rounding
// instruction, no blend and no 64-bit integer comparison; each is built from
// what it has, branch-free, with the same bits as the portable lane (and so
// as the hardware instructions of the wider lanes). The only file with SSE2
// intrinsics; grid_kernels_sse2.cpp alone includes it (lanes.h says how the
// entries are kept apart).
#pragma once

#if !defined(__SSE2__)
#error "lanes_sse2.h needs -msse2"
#endif

#include "response/lanes.h"

#include <cstdint>
#include <emmintrin.h>

namespace {

struct sse2_lane {
  __m128d v;
};

inline sse2_lane operator+(sse2_lane a, sse2_lane b) { return {_mm_add_pd(a.v, b.v)}; }
inline sse2_lane operator-(sse2_lane a, sse2_lane b) { return {_mm_sub_pd(a.v, b.v)}; }
inline sse2_lane operator*(sse2_lane a, sse2_lane b) { return {_mm_mul_pd(a.v, b.v)}; }
inline sse2_lane operator/(sse2_lane a, sse2_lane b) { return {_mm_div_pd(a.v, b.v)}; }
inline sse2_lane operator-(sse2_lane a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }

// mask ? if_true : if_false per lane, for masks whose lanes are all ones
// or all zeros.
inline __m128d sse2_select(__m128d mask, __m128d if_true, __m128d if_false) {
  return _mm_or_pd(_mm_and_pd(mask, if_true), _mm_andnot_pd(mask, if_false));
}

// Each 64-bit lane filled with copies of its sign bit.
inline __m128i sse2_sign_mask(__m128d a) {
  return _mm_shuffle_epi32(_mm_srai_epi32(_mm_castpd_si128(a), 31), _MM_SHUFFLE(3, 3, 1, 1));
}

inline sse2_lane lane_abs(sse2_lane a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
inline sse2_lane lane_sqrt(sse2_lane a) { return {_mm_sqrt_pd(a.v)}; }
inline sse2_lane lane_power_of_two_below(sse2_lane a) {
  return {_mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(0x7ff0000000000000)))};
}
inline sse2_lane lane_select_less(sse2_lane a, sse2_lane b, sse2_lane x, sse2_lane y) {
  return {sse2_select(_mm_cmplt_pd(a.v, b.v), x.v, y.v)};
}
// b where a < b, else a (a where they are unordered), as lane_max(double).
inline sse2_lane lane_max(sse2_lane a, sse2_lane b) { return {_mm_max_pd(b.v, a.v)}; }

// floor as std::floor gives it: below 2^52 in magnitude, |a| rounded to an
// integer by adding and taking away 2^52, the sign put back, and one taken
// away where that came out above a (so -0 stays -0); from 2^52 on, and for
// NaN, a itself.
inline sse2_lane lane_floor(sse2_lane a) {
  const __m128d two_52 = _mm_set1_pd(0x1p52);
  const __m128d sign = _mm_and_pd(a.v, _mm_set1_pd(-0.0));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), a.v);
  const __m128d rounded = _mm_or_pd(_mm_sub_pd(_mm_add_pd(magnitude, two_52), two_52), sign);
  const __m128d above = _mm_cmpgt_pd(rounded, a.v);
  const __m128d floor = _mm_sub_pd(rounded, _mm_and_pd(above, _mm_set1_pd(1.0)));
  return {sse2_select(_mm_cmplt_pd(magnitude, two_52), floor, a.v)};
}

// a * b - p exactly, for p = fl(a * b): Dekker's splitting, as the portable
// lane does it.
inline sse2_lane lane_product_remainder(sse2_lane a, sse2_lane b, sse2_lane p) {
  const __m128d splitter = _mm_set1_pd(134217729.0); // 2^27 + 1
  const __m128d ta = _mm_mul_pd(splitter, a.v);
  const __m128d ah = _mm_sub_pd(ta, _mm_sub_pd(ta, a.v));
  const __m128d al = _mm_sub_pd(a.v, ah);
  const __m128d tb = _mm_mul_pd(splitter, b.v);
  const __m128d bh = _mm_sub_pd(tb, _mm_sub_pd(tb, b.v));
  const __m128d bl = _mm_sub_pd(b.v, bh);
  const __m128d high = _mm_sub_pd(_mm_mul_pd(ah, bh), p.v);
  const __m128d middle = _mm_add_pd(_mm_add_pd(high, _mm_mul_pd(ah, bl)), _mm_mul_pd(al, bh));
  return {_mm_add_pd(middle, _mm_mul_pd(al, bl))};
}

template <> struct lane_traits<sse2_lane> {
  static constexpr int width = 2;
  static sse2_lane broadcast(double value) { return {_mm_set1_pd(value)}; }
  static sse2_lane load(const double *from) { return {_mm_loadu_pd(from)}; }
  static void store(double *to, sse2_lane value) { _mm_storeu_pd(to, value.v); }
  // from[index[0]], from[index[1]]
  static sse2_lane gather(const double *from, const int32_t *index) {
    return {_mm_set_pd(from[index[1]], from[index[0]])};
  }
  // The lanes, whole numbers below 2^31, as integers.
  static void store_integers(int32_t *to, sse2_lane value) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_cvttpd_epi32(value.v));
  }
  // to[0] = lane 1, to[1] = lane 0.
  static void store_reversed(double *to, sse2_lane value) {
    _mm_storeu_pd(to, _mm_shuffle_pd(value.v, value.v, 1));
  }
  // The two consecutive pairs at from, split: first holds element 0 of
  // each pair, second element 1.
  static void load_pairs(const double *from, sse2_lane &first, sse2_lane &second) {
    const __m128d pair_0 = _mm_loadu_pd(from);
    const __m128d pair_1 = _mm_loadu_pd(from + 2);
    first = {_mm_unpacklo_pd(pair_0, pair_1)};
    second = {_mm_unpackhi_pd(pair_0, pair_1)};
  }
  // The inverse of load_pairs.
  static void store_pairs(double *to, sse2_lane first, sse2_lane second) {
    _mm_storeu_pd(to, _mm_unpacklo_pd(first.v, second.v));
    _mm_storeu_pd(to + 2, _mm_unpackhi_pd(first.v, second.v));
  }
  // The records of four doubles at from + index[lane], transposed: part k
  // holds double k of each lane's record.
  static void gather_records(const double *from, const int32_t *index, sse2_lane part[4]) {
    const double *r0 = from + index[0];
    const double *r1 = from + index[1];
    const __m128d r0_low = _mm_loadu_pd(r0);
    const __m128d r1_low = _mm_loadu_pd(r1);
    const __m128d r0_high = _mm_loadu_pd(r0 + 2);
    const __m128d r1_high = _mm_loadu_pd(r1 + 2);
    part[0] = {_mm_unpacklo_pd(r0_low, r1_low)};
    part[1] = {_mm_unpackhi_pd(r0_low, r1_low)};
    part[2] = {_mm_unpacklo_pd(r0_high, r1_high)};
    part[3] = {_mm_unpackhi_pd(r0_high, r1_high)};
  }
};

inline sse2_lane lane_power_of_two(sse2_lane e) {
  return {_mm_castsi128_pd(
      _mm_slli_epi64(_mm_castpd_si128(_mm_add_pd(e.v, _mm_set1_pd(power_of_two_offset))), 52))};
}

// The same per lane as normalising_power_of(double): the biased exponent
// b in range 1 ... 2044 exactly where 2^-1022 <= |reference| < 2^1022 (a
// comparison of doubles, false for NaN), the scale's bits (2045 - b) << 52,
// and b as a double through 2^52 + b - 2^52.
inline normalising_power<sse2_lane> normalising_power_of(sse2_lane reference) {
  const __m128i biased =
      _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(reference.v), 52), _mm_set1_epi64x(0x7ff));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), reference.v);
  const __m128d in_range = _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(0x1p-1022)),
                                      _mm_cmplt_pd(magnitude, _mm_set1_pd(0x1p1022)));
  const __m128d scale =
      _mm_castsi128_pd(_mm_slli_epi64(_mm_sub_epi64(_mm_set1_epi64x(2045), biased), 52));
  const __m128d two_52 = _mm_set1_pd(0x1p52);
  const __m128d biased_value =
      _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(biased, _mm_castpd_si128(two_52))), two_52);
  const __m128d exponent = _mm_sub_pd(biased_value, _mm_set1_pd(1022.0));
  return {{sse2_select(in_range, scale, _mm_set1_pd(1.0))},
          {sse2_select(in_range, exponent, _mm_setzero_pd())}};
}

// All ones or all zeros in each lane.
struct sse2_mask {
  __m128d v;
};

inline sse2_mask lane_less(sse2_lane a, sse2_lane b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline sse2_mask lane_less_equal(sse2_lane a, sse2_lane b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline sse2_mask lane_equal(sse2_lane a, sse2_lane b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline sse2_mask lane_sign_bit(sse2_lane a) { return {_mm_castsi128_pd(sse2_sign_mask(a.v))}; }
inline sse2_mask lane_is_nan(sse2_lane a) { return {_mm_cmpunord_pd(a.v, a.v)}; }
inline sse2_mask lane_or(sse2_mask a, sse2_mask b) { return {_mm_or_pd(a.v, b.v)}; }
inline sse2_mask lane_and(sse2_mask a, sse2_mask b) { return {_mm_and_pd(a.v, b.v)}; }
inline sse2_mask lane_xor(sse2_mask a, sse2_mask b) { return {_mm_xor_pd(a.v, b.v)}; }
inline sse2_lane lane_select(sse2_mask mask, sse2_lane if_true, sse2_lane if_false) {
  return {sse2_select(mask.v, if_true.v, if_false.v)};
}
inline bool lane_all(sse2_mask mask) { return _mm_movemask_pd(mask.v) == 0x3; }
// The two bits of the unset lanes spread to the low bits of two bytes,
// times the flag, and or-ed into the two bytes at once.
inline void lane_mark_where_not(sse2_mask mask, std::uint8_t *to, std::uint8_t flag) {
  const auto unset = static_cast<std::uint32_t>(_mm_movemask_pd(mask.v) ^ 0x3);
  const auto flags = static_cast<std::uint16_t>(((unset * 0x81U) & 0x0101U) * flag);
  std::uint16_t bytes = 0;
  __builtin_memcpy(&bytes, to, sizeof bytes);
  bytes = static_cast<std::uint16_t>(bytes | flags);
  __builtin_memcpy(to, &bytes, sizeof bytes);
}

} // namespace
