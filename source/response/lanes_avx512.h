// The AVX-512 lane: eight doubles in a ZMM register, and its masks in an
// opmask register. The only file with AVX-512 intrinsics, all of them
// AVX-512F; grid_kernels_avx512.cpp alone includes it, which CMake compiles
// with -mavx512f -mfma (lanes.h says how this is kept away from processors
// and systems without them).
#pragma once

#if !defined(__AVX512F__) || !defined(__FMA__)
#error "lanes_avx512.h needs -mavx512f -mfma"
#endif

#include "response/lanes.h"

#include <cstdint>

// GCC 12 takes the undefined pass-through operand inside some AVX-512
// intrinsics for an uninitialised value once they are inlined (a false
// alarm, GCC bug 105593); the intrinsics header is read with those
// warnings off.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

struct avx512_lane {
  __m512d v;
};

// The bits of a lane as 64-bit integers and back.
inline __m512i lane_bits(__m512d a) { return _mm512_castpd_si512(a); }
inline __m512d lane_of_bits(__m512i a) { return _mm512_castsi512_pd(a); }

inline avx512_lane operator+(avx512_lane a, avx512_lane b) { return {_mm512_add_pd(a.v, b.v)}; }
inline avx512_lane operator-(avx512_lane a, avx512_lane b) { return {_mm512_sub_pd(a.v, b.v)}; }
inline avx512_lane operator*(avx512_lane a, avx512_lane b) { return {_mm512_mul_pd(a.v, b.v)}; }
inline avx512_lane operator/(avx512_lane a, avx512_lane b) { return {_mm512_div_pd(a.v, b.v)}; }
inline avx512_lane operator-(avx512_lane a) {
  return {lane_of_bits(_mm512_xor_si512(lane_bits(a.v), _mm512_set1_epi64(INT64_MIN)))};
}

inline avx512_lane lane_abs(avx512_lane a) {
  return {lane_of_bits(_mm512_and_si512(lane_bits(a.v), _mm512_set1_epi64(INT64_MAX)))};
}
inline avx512_lane lane_floor(avx512_lane a) {
  return {_mm512_roundscale_pd(a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
}
inline avx512_lane lane_sqrt(avx512_lane a) { return {_mm512_sqrt_pd(a.v)}; }
inline avx512_lane lane_power_of_two_below(avx512_lane a) {
  return {lane_of_bits(_mm512_and_si512(lane_bits(a.v), _mm512_set1_epi64(0x7ff0000000000000)))};
}
inline avx512_lane lane_select_less(avx512_lane a, avx512_lane b, avx512_lane x, avx512_lane y) {
  return {_mm512_mask_blend_pd(_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ), y.v, x.v)};
}
// b where a < b, else a (a where they are unordered), as lane_max(double).
inline avx512_lane lane_max(avx512_lane a, avx512_lane b) {
  return {_mm512_mask_blend_pd(_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ), a.v, b.v)};
}

inline avx512_lane lane_product_remainder(avx512_lane a, avx512_lane b, avx512_lane p) {
  return {_mm512_fmsub_pd(a.v, b.v, p.v)};
}

inline avx512_lane lane_power_of_two(avx512_lane e) {
  return {lane_of_bits(
      _mm512_slli_epi64(lane_bits(_mm512_add_pd(e.v, _mm512_set1_pd(power_of_two_offset))), 52))};
}

// The same per lane as normalising_power_of(double), in integer lanes: the
// biased exponent b, the scale's bits (2045 - b) << 52, and b as a double
// through 2^52 + b - 2^52.
inline normalising_power<avx512_lane> normalising_power_of(avx512_lane reference) {
  const __m512i biased =
      _mm512_and_si512(_mm512_srli_epi64(lane_bits(reference.v), 52), _mm512_set1_epi64(0x7ff));
  const __mmask8 in_range = _mm512_cmpgt_epi64_mask(biased, _mm512_setzero_si512()) &
                            _mm512_cmpgt_epi64_mask(_mm512_set1_epi64(2045), biased);
  const __m512d scale =
      lane_of_bits(_mm512_slli_epi64(_mm512_sub_epi64(_mm512_set1_epi64(2045), biased), 52));
  const __m512d two_52 = _mm512_set1_pd(0x1p52);
  const __m512d biased_value =
      _mm512_sub_pd(lane_of_bits(_mm512_or_si512(biased, lane_bits(two_52))), two_52);
  const __m512d exponent = _mm512_sub_pd(biased_value, _mm512_set1_pd(1022.0));
  return {{_mm512_mask_blend_pd(in_range, _mm512_set1_pd(1.0), scale)},
          {_mm512_mask_blend_pd(in_range, _mm512_setzero_pd(), exponent)}};
}

template <> struct lane_traits<avx512_lane> {
  static constexpr int width = 8;
  static avx512_lane broadcast(double value) { return {_mm512_set1_pd(value)}; }
  static avx512_lane load(const double *from) { return {_mm512_loadu_pd(from)}; }
  static void store(double *to, avx512_lane value) { _mm512_storeu_pd(to, value.v); }
  // from[index[0]], ..., from[index[7]]
  static avx512_lane gather(const double *from, const int32_t *index) {
    return {_mm512_set_pd(from[index[7]], from[index[6]], from[index[5]], from[index[4]],
                          from[index[3]], from[index[2]], from[index[1]], from[index[0]])};
  }
  // The lanes, whole numbers below 2^31, as integers.
  static void store_integers(int32_t *to, avx512_lane value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), _mm512_cvttpd_epi32(value.v));
  }
  // to[0] = lane 7, ..., to[7] = lane 0.
  static void store_reversed(double *to, avx512_lane value) {
    _mm512_storeu_pd(to, _mm512_permutexvar_pd(_mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7), value.v));
  }
  // The eight consecutive pairs at from, split: first holds element 0 of
  // each pair, second element 1. Two loads and two two-source shuffles.
  static void load_pairs(const double *from, avx512_lane &first, avx512_lane &second) {
    const __m512d low = _mm512_loadu_pd(from);
    const __m512d high = _mm512_loadu_pd(from + 8);
    first = {_mm512_permutex2var_pd(low, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), high)};
    second = {_mm512_permutex2var_pd(low, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), high)};
  }
  // The inverse of load_pairs: lane k of first and of second as the pair
  // at to + 2k.
  static void store_pairs(double *to, avx512_lane first, avx512_lane second) {
    _mm512_storeu_pd(
        to, _mm512_permutex2var_pd(first.v, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), second.v));
    _mm512_storeu_pd(to + 8, _mm512_permutex2var_pd(
                                 first.v, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), second.v));
  }
  // The records of four doubles at from + index[lane], transposed: part k
  // holds double k of each lane's record. One load a record, two records a
  // register, then shuffles: parts 0 and 2 (or 1 and 3) of four lanes, then
  // of all eight.
  static void gather_records(const double *from, const int32_t *index, avx512_lane part[4]) {
    const auto pair = [&](int lane) {
      return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(from + index[lane])),
                                _mm256_loadu_pd(from + index[lane + 1]), 1);
    };
    const __m512d r01 = pair(0);
    const __m512d r23 = pair(2);
    const __m512d r45 = pair(4);
    const __m512d r67 = pair(6);
    // Parts 0 of lanes 0-3, then parts 2 of lanes 0-3 (and 1, 3 alike).
    const __m512i even = _mm512_set_epi64(14, 10, 6, 2, 12, 8, 4, 0);
    const __m512i odd = _mm512_set_epi64(15, 11, 7, 3, 13, 9, 5, 1);
    const __m512d even_0123 = _mm512_permutex2var_pd(r01, even, r23);
    const __m512d even_4567 = _mm512_permutex2var_pd(r45, even, r67);
    const __m512d odd_0123 = _mm512_permutex2var_pd(r01, odd, r23);
    const __m512d odd_4567 = _mm512_permutex2var_pd(r45, odd, r67);
    const __m512i low_halves = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i high_halves = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    part[0] = {_mm512_permutex2var_pd(even_0123, low_halves, even_4567)};
    part[1] = {_mm512_permutex2var_pd(odd_0123, low_halves, odd_4567)};
    part[2] = {_mm512_permutex2var_pd(even_0123, high_halves, even_4567)};
    part[3] = {_mm512_permutex2var_pd(odd_0123, high_halves, odd_4567)};
  }
};

// A bit per lane.
struct avx512_mask {
  __mmask8 k;
};

inline avx512_mask lane_less(avx512_lane a, avx512_lane b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)};
}
inline avx512_mask lane_less_equal(avx512_lane a, avx512_lane b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ)};
}
inline avx512_mask lane_equal(avx512_lane a, avx512_lane b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)};
}
// The sign bit set: the lane's bits, as a signed integer, below zero.
inline avx512_mask lane_sign_bit(avx512_lane a) {
  return {_mm512_cmplt_epi64_mask(lane_bits(a.v), _mm512_setzero_si512())};
}
inline avx512_mask lane_is_nan(avx512_lane a) {
  return {_mm512_cmp_pd_mask(a.v, a.v, _CMP_UNORD_Q)};
}
inline avx512_mask lane_or(avx512_mask a, avx512_mask b) {
  return {static_cast<__mmask8>(a.k | b.k)};
}
inline avx512_mask lane_and(avx512_mask a, avx512_mask b) {
  return {static_cast<__mmask8>(a.k & b.k)};
}
inline avx512_mask lane_xor(avx512_mask a, avx512_mask b) {
  return {static_cast<__mmask8>(a.k ^ b.k)};
}
inline avx512_lane lane_select(avx512_mask mask, avx512_lane if_true, avx512_lane if_false) {
  return {_mm512_mask_blend_pd(mask.k, if_false.v, if_true.v)};
}
inline bool lane_all(avx512_mask mask) { return mask.k == 0xff; }
// The eight bits of the unset lanes spread to the low bits of eight bytes,
// four at a time as lanes_avx2.h does it, times the flag, and or-ed into the
// eight bytes at once.
inline void lane_mark_where_not(avx512_mask mask, std::uint8_t *to, std::uint8_t flag) {
  const auto unset = static_cast<std::uint32_t>(mask.k ^ 0xffU);
  const auto spread = [](std::uint32_t four) { return (four * 0x204081U) & 0x01010101U; };
  const std::uint64_t flags =
      (static_cast<std::uint64_t>(spread(unset >> 4)) << 32 | spread(unset & 0xfU)) * flag;
  std::uint64_t bytes = 0;
  __builtin_memcpy(&bytes, to, sizeof bytes);
  bytes |= flags;
  __builtin_memcpy(to, &bytes, sizeof bytes);
}

} // namespace
