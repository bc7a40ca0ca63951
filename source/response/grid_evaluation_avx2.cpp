// AVX2 and FMA versions of the grid evaluation's inner loops; see the
// portable loops in grid_evaluation.cpp for what each step means.
#include "response/grid_evaluation_avx2.h"

#if defined(SORVANE_GRID_AVX2)

#include <cstddef>
#include <immintrin.h>

// Lets a single function use AVX2 and FMA instructions while the rest of the build keeps its
// baseline instruction set. A function marked this way may only run on a processor with both, so
// the kernels below depend on a runtime check before they are chosen.
#define SORVANE_AVX2 __attribute__((target("avx2,fma")))

namespace {

// Four independent lanes, each standing for the unevaluated sum hi + lo. Nothing here forces lo
// below half a unit in the last place of hi: product and horner_step return it as accumulated.
struct two_parts {
  __m256d hi;
  __m256d lo;
};

// hi + lo == a + b exactly (TwoSum).
SORVANE_AVX2 inline two_parts sum_exactly(__m256d a, __m256d b) {
  // No ordering of |a| and |b| is needed, unlike in fast_sum. The identity relies on each
  // operation being rounded as written, so reassociating these lines would turn the remainder into
  // 0.
  const __m256d s = _mm256_add_pd(a, b);
  const __m256d bb = _mm256_sub_pd(s, a);
  return {s, _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb))};
}

// -0.0 has only the sign bit set, so and-not clears the sign and leaves every other bit alone, in
// infinities and NaN too.
SORVANE_AVX2 inline __m256d magnitude(__m256d v) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

SORVANE_AVX2 inline __m256d negated(__m256d v) { return _mm256_xor_pd(v, _mm256_set1_pd(-0.0)); }

// The double-double product of a and b: the exact product of the high
// parts, the cross terms added to its remainder.
SORVANE_AVX2 inline two_parts product(__m256d a_hi, __m256d a_lo, __m256d b_hi, __m256d b_lo) {
  const __m256d p = _mm256_mul_pd(a_hi, b_hi);
  // The fused operation rounds only once, after the subtraction, and the rounding error of a
  // product fits in a double, so the remainder is exact unless it underflows. The product of the
  // two low parts is left out because it lies below the precision the pair carries.
  const __m256d remainder = _mm256_fmsub_pd(a_hi, b_hi, p);
  return {p, _mm256_add_pd(remainder,
                           _mm256_add_pd(_mm256_mul_pd(a_hi, b_lo), _mm256_mul_pd(a_lo, b_hi)))};
}

struct complex_lanes {
  __m256d re_hi;
  __m256d re_lo;
  __m256d im_hi;
  __m256d im_lo;
};

// r = c + u * r in double-double complex arithmetic.
SORVANE_AVX2 inline complex_lanes horner_step(const complex_lanes &r, const complex_lanes &u,
                                              __m256d c) {
  const two_parts re_re = product(r.re_hi, r.re_lo, u.re_hi, u.re_lo);
  const two_parts im_im = product(r.im_hi, r.im_lo, u.im_hi, u.im_lo);
  const two_parts re_im = product(r.re_hi, r.re_lo, u.im_hi, u.im_lo);
  const two_parts im_re = product(r.im_hi, r.im_lo, u.re_hi, u.re_lo);
  // The high parts are added with their rounding errors captured in d.lo and e.lo, which matters
  // when re_re and im_im or the coefficient nearly cancel. The low parts are then summed in plain
  // arithmetic. The pair is not renormalised, which saves operations in every step.
  const two_parts d = sum_exactly(re_re.hi, negated(im_im.hi));
  const two_parts e = sum_exactly(d.hi, c);
  const two_parts f = sum_exactly(re_im.hi, im_re.hi);
  return {e.hi, _mm256_add_pd(_mm256_add_pd(d.lo, e.lo), _mm256_sub_pd(re_re.lo, im_im.lo)), f.hi,
          _mm256_add_pd(f.lo, _mm256_add_pd(re_im.lo, im_re.lo))};
}

// Parts 0 to 3 of four records of four doubles (records + 4 * index[lane]),
// one load a record, transposed into one vector a part.
struct record_parts {
  __m256d part[4];
};

SORVANE_AVX2 inline record_parts load_records(const double *records, const int32_t *index) {
  __m256d r[4];
  for (int lane = 0; lane < 4; ++lane) {
    r[lane] = _mm256_loadu_pd(records + 4 * static_cast<std::ptrdiff_t>(index[lane]));
  }
  // The unpack instructions work within 128-bit halves, so each result mixes two parts of two
  // lanes. The permutes below then join the low halves (0x20) for parts 0 and 1 and the high
  // halves (0x31) for parts 2 and 3.
  const __m256d even_01 = _mm256_unpacklo_pd(r[0], r[1]); // parts 0 and 2 of lanes 0, 1
  const __m256d even_23 = _mm256_unpacklo_pd(r[2], r[3]);
  const __m256d odd_01 = _mm256_unpackhi_pd(r[0], r[1]); // parts 1 and 3 of lanes 0, 1
  const __m256d odd_23 = _mm256_unpackhi_pd(r[2], r[3]);
  return {{_mm256_permute2f128_pd(even_01, even_23, 0x20),
           _mm256_permute2f128_pd(odd_01, odd_23, 0x20),
           _mm256_permute2f128_pd(even_01, even_23, 0x31),
           _mm256_permute2f128_pd(odd_01, odd_23, 0x31)}};
}

// The unit values of four points (real hi, real lo, imaginary hi,
// imaginary lo).
SORVANE_AVX2 inline complex_lanes load_units(const double *unit, const int32_t *points) {
  const record_parts p = load_records(unit, points);
  return {p.part[0], p.part[1], p.part[2], p.part[3]};
}

SORVANE_AVX2 inline void store_values(const complex_lanes &r, const int32_t *points,
                                      complex_value *values) {
  alignas(32) double xs[4];
  alignas(32) double ys[4];
  // Only here are the pairs folded into plain doubles, with one rounding a part. The aligned store
  // needs the 32-byte alignment of xs and ys.
  _mm256_store_pd(xs, _mm256_add_pd(r.re_hi, r.re_lo));
  _mm256_store_pd(ys, _mm256_add_pd(r.im_hi, r.im_lo));
  for (int lane = 0; lane < 4; ++lane) {
    values[points[lane]] = {xs[lane], ys[lane]};
  }
}

} // namespace

SORVANE_AVX2 bool grid_avx2_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

// A double-double in each lane. Unlike two_parts, its arithmetic finishes each operation with
// fast_sum, so that hi again carries the rounded sum and lo what is left.
struct dd_lanes {
  __m256d hi;
  __m256d lo;
};

struct sincos_lanes {
  dd_lanes cos;
  dd_lanes sin;
};

// Gives the exact sum with three operations instead of six, provided |a| is at least |b| or a is
// 0. Callers therefore pass the leading part first and the small correction second.
SORVANE_AVX2 inline dd_lanes fast_sum(__m256d a, __m256d b) {
  const __m256d s = _mm256_add_pd(a, b);
  return {s, _mm256_sub_pd(b, _mm256_sub_pd(s, a))};
}

SORVANE_AVX2 inline dd_lanes dd_negated(dd_lanes a) { return {negated(a.hi), negated(a.lo)}; }

// Both the high and the low parts are added exactly and renormalised twice, so the result stays
// accurate when a and b have opposite signs and nearly cancel, as the cosine in angle_sum can.
SORVANE_AVX2 inline dd_lanes dd_sum(dd_lanes a, dd_lanes b) {
  const two_parts s = sum_exactly(a.hi, b.hi);
  const two_parts t = sum_exactly(a.lo, b.lo);
  const dd_lanes u = fast_sum(s.hi, _mm256_add_pd(s.lo, t.hi));
  return fast_sum(u.hi, _mm256_add_pd(u.lo, t.lo));
}

SORVANE_AVX2 inline dd_lanes dd_times(dd_lanes a, dd_lanes b) {
  const __m256d p = _mm256_mul_pd(a.hi, b.hi);
  const __m256d remainder = _mm256_fmsub_pd(a.hi, b.hi, p);
  return fast_sum(p, _mm256_add_pd(remainder, _mm256_add_pd(_mm256_mul_pd(a.hi, b.lo),
                                                            _mm256_mul_pd(a.lo, b.hi))));
}

SORVANE_AVX2 inline dd_lanes dd_times(dd_lanes a, __m256d b) {
  const __m256d p = _mm256_mul_pd(a.hi, b);
  const __m256d remainder = _mm256_fmsub_pd(a.hi, b, p);
  return fast_sum(p, _mm256_add_pd(remainder, _mm256_mul_pd(a.lo, b)));
}

// Four lanes' records of cos hi, sin hi, cos lo, sin lo.
SORVANE_AVX2 inline sincos_lanes load_sincos(const double *records, const int32_t *index) {
  const record_parts p = load_records(records, index);
  return {{p.part[0], p.part[2]}, {p.part[1], p.part[3]}};
}

// cos and sin of the sum of two angles.
SORVANE_AVX2 inline sincos_lanes angle_sum(const sincos_lanes &a, const sincos_lanes &b) {
  return {dd_sum(dd_times(a.cos, b.cos), dd_negated(dd_times(a.sin, b.sin))),
          dd_sum(dd_times(a.sin, b.cos), dd_times(a.cos, b.sin))};
}

} // namespace

// Works in whole groups of four: points must be readable up to count rounded up to a multiple of
// four, and each entry there must be a valid point. Records are written at 4 * point, the layout
// load_units reads back.
SORVANE_AVX2 void grid_units_avx2(const grid_unit_tables &t, const int32_t *points, int32_t count,
                                  double *unit) {
  const __m256d half = _mm256_set1_pd(0.5);
  for (int32_t j = 0; j < count; j += 4) {
    int32_t coarse[4];
    int32_t fine[4];
    alignas(32) double cos_sign[4];
    alignas(32) double offset[4];
    for (int lane = 0; lane < 4; ++lane) {
      const int32_t i = points[j + lane];
      // Points past the middle are reflected, as cos(pi - x) = -cos x and sin(pi - x) = sin x, so
      // the tables need only reach the middle. With n = 100 and step = 8, point 70 gives m = 30,
      // coarse 3 and fine 6, with the cosine negated; point 50 is not reflected.
      const bool left = 2 * i > t.n;
      const int32_t m = left ? t.n - i : i;
      coarse[lane] = m / t.step;
      fine[lane] = m % t.step;
      cos_sign[lane] = left ? -0.0 : 0.0;
      // Taken at i rather than m: the offset belongs to the point itself and is applied after the
      // reflection is undone.
      offset[lane] = t.offset[i];
    }
    sincos_lanes e = angle_sum(load_sincos(t.coarse, coarse), load_sincos(t.fine, fine));
    const __m256d sign = _mm256_load_pd(cos_sign);
    e.cos = {_mm256_xor_pd(e.cos.hi, sign), _mm256_xor_pd(e.cos.lo, sign)};
    const __m256d d = _mm256_load_pd(offset);
    // Second-order Taylor step from the table angle by d: cos - d sin - cos d^2/2 and sin + d cos
    // - sin d^2/2. The linear term needs double-double, while the quadratic one is small enough
    // for plain arithmetic on the high parts. The cubic term is dropped, so offsets must stay
    // tiny.
    const __m256d half_d2 = _mm256_mul_pd(_mm256_mul_pd(half, d), d);
    const dd_lanes c = dd_sum(e.cos, dd_negated(dd_times(e.sin, d)));
    const dd_lanes s = dd_sum(e.sin, dd_times(e.cos, d));
    const dd_lanes cos_w = fast_sum(c.hi, _mm256_sub_pd(c.lo, _mm256_mul_pd(e.cos.hi, half_d2)));
    const dd_lanes sin_w = fast_sum(s.hi, _mm256_sub_pd(s.lo, _mm256_mul_pd(e.sin.hi, half_d2)));
    alignas(32) double parts[4][4];
    _mm256_store_pd(parts[0], cos_w.hi);
    _mm256_store_pd(parts[1], cos_w.lo);
    // The sine is negated because the unit is e^{-jw} = cos w - j sin w.
    _mm256_store_pd(parts[2], negated(sin_w.hi));
    _mm256_store_pd(parts[3], negated(sin_w.lo));
    for (int lane = 0; lane < 4; ++lane) {
      double *u = unit + 4 * static_cast<std::ptrdiff_t>(points[j + lane]);
      for (int part = 0; part < 4; ++part) {
        u[part] = parts[part][lane];
      }
    }
  }
}

namespace {

// Horner's rule for `groups` groups of four points held in registers
// through all the coefficients: the steps of one group wait on each other,
// the groups do not.
template <int groups>
SORVANE_AVX2 inline void horner_groups(const double *c, std::size_t nc, const double *u_re,
                                       const double *u_im, double *x, double *y, double *running) {
  __m256d ur[groups];
  __m256d ui[groups];
  __m256d xs[groups];
  __m256d ys[groups];
  __m256d run[groups];
  // Reads c[nc - 1], so nc must be at least 1. With nc = 1 the coefficient loop does not run and
  // the value is the constant itself.
  const __m256d last = _mm256_set1_pd(c[nc - 1]);
  for (int g = 0; g < groups; ++g) {
    ur[g] = _mm256_loadu_pd(u_re + 4 * g);
    ui[g] = _mm256_loadu_pd(u_im + 4 * g);
    xs[g] = last;
    ys[g] = _mm256_setzero_pd();
    run[g] = magnitude(last);
  }
  for (std::size_t k = nc - 1; k-- > 0;) {
    const __m256d ck = _mm256_set1_pd(c[k]);
    for (int g = 0; g < groups; ++g) {
      const __m256d re = _mm256_add_pd(
          _mm256_sub_pd(_mm256_mul_pd(xs[g], ur[g]), _mm256_mul_pd(ys[g], ui[g])), ck);
      const __m256d im = _mm256_add_pd(_mm256_mul_pd(xs[g], ui[g]), _mm256_mul_pd(ys[g], ur[g]));
      xs[g] = re;
      ys[g] = im;
      // Adds |re| + |im| of each partial value to the starting |c[nc-1]|. For c = {1, -2} and u =
      // -j, run starts at 2, the step gives 1 + 2j, and run ends at 5.
      run[g] = _mm256_add_pd(run[g], _mm256_add_pd(magnitude(re), magnitude(im)));
    }
  }
  for (int g = 0; g < groups; ++g) {
    _mm256_storeu_pd(x + 4 * g, xs[g]);
    _mm256_storeu_pd(y + 4 * g, ys[g]);
    _mm256_storeu_pd(running + 4 * g, run[g]);
  }
}

} // namespace

SORVANE_AVX2 void grid_horner_sums_avx2(const double *c, std::size_t nc, const double *u_re,
                                        const double *u_im, int32_t count, double *x, double *y,
                                        double *running) {
  int32_t j = 0;
  // Three groups carry fifteen state vectors, which nearly fills the sixteen AVX registers. A
  // count of 20 takes one pass of twelve and two of four. The last pass always handles four lanes,
  // so every array must have room up to the next multiple of four.
  for (; j + 12 <= count; j += 12) {
    horner_groups<3>(c, nc, u_re + j, u_im + j, x + j, y + j, running + j);
  }
  for (; j < count; j += 4) {
    horner_groups<1>(c, nc, u_re + j, u_im + j, x + j, y + j, running + j);
  }
}

// The points need not be adjacent: each lane fetches its unit by index and stores its value at the
// same index. A repeated point merely writes the same value twice, so repeats can fill up the last
// group of four.
SORVANE_AVX2 void grid_compensated_points_avx2(const double *c, std::size_t nc, const double *unit,
                                               const int32_t *points, int32_t count,
                                               complex_value *values) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d last = _mm256_set1_pd(c[nc - 1]);
  int32_t j = 0;
  // Two groups of four points at once: each step of Horner's rule waits on
  // the one before, so a second independent chain fills the wait.
  for (; j + 8 <= count; j += 8) {
    const complex_lanes u = load_units(unit, points + j);
    const complex_lanes v = load_units(unit, points + j + 4);
    complex_lanes r{last, zero, zero, zero};
    complex_lanes s{last, zero, zero, zero};
    for (std::size_t k = nc - 1; k-- > 0;) {
      const __m256d ck = _mm256_set1_pd(c[k]);
      r = horner_step(r, u, ck);
      s = horner_step(s, v, ck);
    }
    store_values(r, points + j, values);
    store_values(s, points + j + 4, values);
  }
  // Takes the group left over after the pairs, with the same horner_step, so a point's value does
  // not depend on which loop handles it.
  for (; j < count; j += 4) {
    const complex_lanes u = load_units(unit, points + j);
    complex_lanes r{last, zero, zero, zero};
    for (std::size_t k = nc - 1; k-- > 0;) {
      r = horner_step(r, u, _mm256_set1_pd(c[k]));
    }
    store_values(r, points + j, values);
  }
}

#endif
