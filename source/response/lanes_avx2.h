// The AVX2 lane: four doubles in an AVX2 register, and its masks. The only
// file with AVX2 intrinsics; grid_kernels_avx2.cpp alone includes it, which
// CMake compiles with -mavx2 -mfma (lanes.h says how this is kept away from
// processors without them).
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "lanes_avx2.h needs -mavx2 -mfma"
#endif

#include "response/lanes.h"

#include <cstdint>
#include <immintrin.h>

namespace {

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

inline avx2_lane lane_max(avx2_lane a, avx2_lane b) { return {_mm256_max_pd(b.v, a.v)}; }

inline avx2_lane lane_power_of_two(avx2_lane e) {
  return {_mm256_castsi256_pd(_mm256_slli_epi64(
      _mm256_castpd_si256(_mm256_add_pd(e.v, _mm256_set1_pd(power_of_two_offset))), 52))};
}

// The same per lane, in integer lanes: the biased exponent b, the scale's
// bits (2045 - b) << 52, and b as a double through 2^52 + b - 2^52.
inline normalising_power<avx2_lane> normalising_power_of(avx2_lane reference) {
  const __m256i bits = _mm256_castpd_si256(reference.v);
  const __m256i biased = _mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7ff));
  const __m256i in_range = _mm256_and_si256(_mm256_cmpgt_epi64(biased, _mm256_setzero_si256()),
                                            _mm256_cmpgt_epi64(_mm256_set1_epi64x(2045), biased));
  const __m256d scale = _mm256_castsi256_pd(
      _mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(2045), biased), 52));
  const __m256d two_52 = _mm256_set1_pd(0x1p52);
  const __m256d biased_value = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_castpd_si256(two_52))), two_52);
  const __m256d exponent = _mm256_sub_pd(biased_value, _mm256_set1_pd(1022.0));
  const __m256d mask = _mm256_castsi256_pd(in_range);
  return {{_mm256_blendv_pd(_mm256_set1_pd(1.0), scale, mask)},
          {_mm256_blendv_pd(_mm256_setzero_pd(), exponent, mask)}};
}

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

} // namespace
