// AVX2 and FMA versions of the grid evaluation's inner loops; see the
// portable loops in grid_evaluation.cpp for what each step means.
#include "response/grid_evaluation_avx2.h"

#if defined(SORVANE_GRID_AVX2)

#include <cstddef>
#include <immintrin.h>

#define SORVANE_AVX2 __attribute__((target("avx2,fma")))

namespace {

struct folded_lanes {
  __m128i index;
  __m256d cos_sign; // sign bit set where the cosine is negated
  __m256d sin_sign;
};

SORVANE_AVX2 inline __m256d sign_mask(__m128i lanes) {
  const __m256i wide = _mm256_cvtepi32_epi64(lanes);
  return _mm256_and_pd(_mm256_castsi256_pd(wide), _mm256_set1_pd(-0.0));
}

// m = m + i, less 2N where it reaches 2N, then folded to the quarter turn.
SORVANE_AVX2 inline folded_lanes advance_and_fold(__m128i &m, __m128i i, __m128i n, __m128i two_n,
                                                  __m128i two_n_less_one) {
  m = _mm_add_epi32(m, i);
  m = _mm_sub_epi32(m, _mm_and_si128(_mm_cmpgt_epi32(m, two_n_less_one), two_n));
  const __m128i lower_half = _mm_cmpgt_epi32(m, n);
  const __m128i h = _mm_blendv_epi8(m, _mm_sub_epi32(two_n, m), lower_half);
  const __m128i left = _mm_cmpgt_epi32(_mm_add_epi32(h, h), n);
  const __m128i index = _mm_blendv_epi8(h, _mm_sub_epi32(n, h), left);
  return {index, sign_mask(left), sign_mask(lower_half)};
}

// table[index] for four lanes (the masked form: the plain one leaves its
// unused source undefined, which compilers warn about).
SORVANE_AVX2 inline __m256d gather(const double *table, __m128i index) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
}

struct lane_pair {
  __m256d cos;
  __m256d sin;
};

// The plain (cos, sin) pairs of four lanes' entries, one load a lane.
SORVANE_AVX2 inline lane_pair load_pairs(const double *table, __m128i index) {
  const __m256d a = _mm256_insertf128_pd(
      _mm256_castpd128_pd256(_mm_loadu_pd(table + 2 * _mm_extract_epi32(index, 0))),
      _mm_loadu_pd(table + 2 * _mm_extract_epi32(index, 2)), 1);
  const __m256d b = _mm256_insertf128_pd(
      _mm256_castpd128_pd256(_mm_loadu_pd(table + 2 * _mm_extract_epi32(index, 1))),
      _mm_loadu_pd(table + 2 * _mm_extract_epi32(index, 3)), 1);
  return {_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b)};
}

struct lane_records {
  __m256d cos_hi;
  __m256d sin_hi;
  __m256d cos_lo;
  __m256d sin_lo;
};

// The double-double records of four lanes' entries, one aligned load a
// lane, transposed into one vector per part.
SORVANE_AVX2 inline lane_records load_records(const double *records, __m128i index) {
  const __m256d r0 = _mm256_load_pd(records + 4 * _mm_extract_epi32(index, 0));
  const __m256d r1 = _mm256_load_pd(records + 4 * _mm_extract_epi32(index, 1));
  const __m256d r2 = _mm256_load_pd(records + 4 * _mm_extract_epi32(index, 2));
  const __m256d r3 = _mm256_load_pd(records + 4 * _mm_extract_epi32(index, 3));
  const __m256d hi_lo_01 = _mm256_unpacklo_pd(r0, r1); // cos hi 0 1, cos lo 0 1
  const __m256d hi_lo_23 = _mm256_unpacklo_pd(r2, r3);
  const __m256d sin_01 = _mm256_unpackhi_pd(r0, r1); // sin hi 0 1, sin lo 0 1
  const __m256d sin_23 = _mm256_unpackhi_pd(r2, r3);
  return {_mm256_permute2f128_pd(hi_lo_01, hi_lo_23, 0x20),
          _mm256_permute2f128_pd(sin_01, sin_23, 0x20),
          _mm256_permute2f128_pd(hi_lo_01, hi_lo_23, 0x31),
          _mm256_permute2f128_pd(sin_01, sin_23, 0x31)};
}

struct two_parts {
  __m256d hi;
  __m256d lo;
};

// hi + lo == a + b exactly (TwoSum).
SORVANE_AVX2 inline two_parts sum_exactly(__m256d a, __m256d b) {
  const __m256d s = _mm256_add_pd(a, b);
  const __m256d bb = _mm256_sub_pd(s, a);
  return {s, _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb))};
}

SORVANE_AVX2 inline __m256d magnitude(__m256d v) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

} // namespace

SORVANE_AVX2 bool grid_avx2_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

SORVANE_AVX2 void grid_plain_sums_avx2(const double *c, std::size_t nc, const grid_kernel_tables &t,
                                       int32_t first, int32_t count, double *x, double *y,
                                       double *running) {
  const __m128i n = _mm_set1_epi32(t.n);
  const __m128i two_n = _mm_set1_epi32(2 * t.n);
  const __m128i two_n_less_one = _mm_set1_epi32(2 * t.n - 1);
  for (int32_t j = 0; j < count; j += 4) {
    const __m128i i = _mm_add_epi32(_mm_set1_epi32(first + j), _mm_setr_epi32(0, 1, 2, 3));
    const __m256d offset = _mm256_loadu_pd(t.offset + first + j);
    __m128i m = _mm_setzero_si128();
    __m256d xs = _mm256_set1_pd(c[0]);
    __m256d ys = _mm256_setzero_pd();
    __m256d run = _mm256_setzero_pd();
    for (std::size_t k = 1; k < nc; ++k) {
      const __m256d ck = _mm256_set1_pd(c[k]);
      const folded_lanes f = advance_and_fold(m, i, n, two_n, two_n_less_one);
      const lane_pair e = load_pairs(t.plain, f.index);
      const __m256d cv = _mm256_xor_pd(e.cos, f.cos_sign);
      const __m256d sv = _mm256_xor_pd(e.sin, f.sin_sign);
      const __m256d eps = _mm256_mul_pd(_mm256_set1_pd(static_cast<double>(k)), offset);
      const __m256d cp = _mm256_sub_pd(cv, _mm256_mul_pd(sv, eps));
      const __m256d sp = _mm256_add_pd(sv, _mm256_mul_pd(cv, eps));
      xs = _mm256_add_pd(xs, _mm256_mul_pd(ck, cp));
      ys = _mm256_sub_pd(ys, _mm256_mul_pd(ck, sp));
      run = _mm256_add_pd(run, _mm256_add_pd(magnitude(xs), magnitude(ys)));
    }
    _mm256_storeu_pd(x + j, xs);
    _mm256_storeu_pd(y + j, ys);
    _mm256_storeu_pd(running + j, run);
  }
}

SORVANE_AVX2 void grid_compensated_points_avx2(const double *c, std::size_t nc,
                                               const grid_kernel_tables &t, const int32_t *points,
                                               int32_t count, complex_value *values) {
  const __m128i n = _mm_set1_epi32(t.n);
  const __m128i two_n = _mm_set1_epi32(2 * t.n);
  const __m128i two_n_less_one = _mm_set1_epi32(2 * t.n - 1);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d one_third = _mm256_set1_pd(1.0 / 3.0);
  for (int32_t j = 0; j < count; j += 4) {
    const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i *>(points + j));
    const __m256d offset = gather(t.exact_offset, i);
    const __m256d offset_lo = gather(t.exact_offset_lo, i);
    __m128i m = _mm_setzero_si128();
    __m256d x_hi = _mm256_set1_pd(c[0]);
    __m256d x_lo = _mm256_setzero_pd();
    __m256d y_hi = _mm256_setzero_pd();
    __m256d y_lo = _mm256_setzero_pd();
    for (std::size_t k = 1; k < nc; ++k) {
      const __m256d ck = _mm256_set1_pd(c[k]);
      const __m256d kd = _mm256_set1_pd(static_cast<double>(k));
      const folded_lanes f = advance_and_fold(m, i, n, two_n, two_n_less_one);
      const lane_records e = load_records(t.records, f.index);
      const __m256d cl = _mm256_xor_pd(e.cos_lo, f.cos_sign);
      const __m256d sl = _mm256_xor_pd(e.sin_lo, f.sin_sign);
      __m256d ch = _mm256_xor_pd(e.cos_hi, f.cos_sign);
      __m256d sh = _mm256_xor_pd(e.sin_hi, f.sin_sign);
      // The small angle k*offset in double-double.
      const __m256d eps = _mm256_mul_pd(kd, offset);
      const __m256d eps_lo =
          _mm256_add_pd(_mm256_fmsub_pd(kd, offset, eps), _mm256_mul_pd(kd, offset_lo));
      const __m256d eps2 = _mm256_mul_pd(_mm256_mul_pd(half, eps), eps);
      const __m256d eps3 = _mm256_mul_pd(_mm256_mul_pd(eps2, eps), one_third);
      // cos: ch - sh*eps exactly in two parts, the rest into the low part.
      const __m256d cf = _mm256_mul_pd(sh, eps);
      const __m256d cf_lo = _mm256_fmsub_pd(sh, eps, cf);
      const __m256d neg_cf = _mm256_xor_pd(cf, _mm256_set1_pd(-0.0));
      const two_parts cs = sum_exactly(ch, neg_cf);
      const __m256d cos_lo =
          _mm256_add_pd(cs.lo, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(cl, cf_lo),
                                                                         _mm256_mul_pd(sh, eps_lo)),
                                                           _mm256_mul_pd(ch, eps2)),
                                             _mm256_mul_pd(sh, eps3)));
      // sin: sh + ch*eps the same way.
      const __m256d sf = _mm256_mul_pd(ch, eps);
      const __m256d sf_lo = _mm256_fmsub_pd(ch, eps, sf);
      const two_parts ss = sum_exactly(sh, sf);
      const __m256d sin_lo =
          _mm256_add_pd(ss.lo, _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(sl, sf_lo),
                                                                         _mm256_mul_pd(ch, eps_lo)),
                                                           _mm256_mul_pd(sh, eps2)),
                                             _mm256_mul_pd(ch, eps3)));
      ch = cs.hi;
      sh = ss.hi;
      // x: TwoProduct(ck, ch), TwoSum(x_hi, product).
      const __m256d px = _mm256_mul_pd(ck, ch);
      const __m256d px_lo = _mm256_fmsub_pd(ck, ch, px);
      const __m256d sx = _mm256_add_pd(x_hi, px);
      const __m256d bx = _mm256_sub_pd(sx, x_hi);
      const __m256d sx_lo =
          _mm256_add_pd(_mm256_sub_pd(x_hi, _mm256_sub_pd(sx, bx)), _mm256_sub_pd(px, bx));
      x_hi = sx;
      x_lo = _mm256_add_pd(x_lo,
                           _mm256_add_pd(_mm256_add_pd(px_lo, sx_lo), _mm256_mul_pd(ck, cos_lo)));
      // y: TwoProduct(ck, sh), TwoSum(y_hi, -product).
      const __m256d py = _mm256_mul_pd(ck, sh);
      const __m256d py_lo = _mm256_fmsub_pd(ck, sh, py);
      const __m256d neg_py = _mm256_xor_pd(py, _mm256_set1_pd(-0.0));
      const __m256d sy = _mm256_add_pd(y_hi, neg_py);
      const __m256d by = _mm256_sub_pd(sy, y_hi);
      const __m256d sy_lo =
          _mm256_add_pd(_mm256_sub_pd(y_hi, _mm256_sub_pd(sy, by)), _mm256_sub_pd(neg_py, by));
      y_hi = sy;
      y_lo = _mm256_add_pd(y_lo,
                           _mm256_sub_pd(_mm256_sub_pd(sy_lo, py_lo), _mm256_mul_pd(ck, sin_lo)));
    }
    alignas(32) double xs[4];
    alignas(32) double ys[4];
    _mm256_store_pd(xs, _mm256_add_pd(x_hi, x_lo));
    _mm256_store_pd(ys, _mm256_add_pd(y_hi, y_lo));
    for (int lane = 0; lane < 4; ++lane) {
      values[points[j + lane]] = {xs[lane], ys[lane]};
    }
  }
}

#endif
