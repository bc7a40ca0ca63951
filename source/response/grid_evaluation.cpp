// Grid evaluation of coefficient sums: Horner's rule on each point's own
// e^{-j w_i} (cos and sin within one unit in the last place) in plain
// complex arithmetic, with a running error bound; and, where the bound is
// too large for the tolerance, Horner's rule in double-double complex
// arithmetic on e^{-j w_i} formed in double-double, from two levels of
// double-double cos and sin at multiples of pi/N and the small difference
// w_i - i*pi/N. Coefficients that are not finite, or too large for that,
// take plain sums term by term instead, from a table of cos and sin at the
// multiples of pi/N.
// Processors with AVX2 and FMA run the two inner loops four points at a
// time (grid_evaluation_avx2.cpp), with the same bits as the portable loops
// here; the file is compiled without contraction of products into fused
// operations so that this holds.
#include "response/grid_evaluation.h"

#include "response/double_double.h"
#include "response/grid.h"
#include "response/grid_evaluation_avx2.h"
#include "response/unit_circle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// pi as the sum of three doubles.
constexpr double pi_hi = 3.141592653589793;
constexpr double pi_mid = 1.2246467991473532e-16;
constexpr double pi_lo = -2.9947698097183397e-33;
constexpr double unit_roundoff = 0x1p-53;
// Points evaluated together by the plain and by the compensated Horner's
// rule.
constexpr int32_t plain_block = 256;
constexpr int32_t compensated_block = 64;
// Horner's rule is taken while the sum of the coefficients' magnitudes is
// below this: its partial values stay below that sum, so neither they nor
// the splitting inside two_prod overflow.
constexpr double largest_horner_sum = 1e290;

struct dd_sincos {
  double_double<double> cos;
  double_double<double> sin;
};

// j*pi/N in double-double.
double_double<double> multiple_of_pi_over_n(int32_t j, int32_t n) {
  const double jd = static_cast<double>(j);
  const double_double<double> p = two_prod(jd, pi_hi);
  const double_double<double> product = fast_two_sum(p.hi, p.lo + (jd * pi_mid + jd * pi_lo));
  return dd_div(product, static_cast<double>(n));
}

// w_i - i*pi/N: N*w - i*pi with the leading products exact (their high
// parts cancel exactly), the small differences rounded as they are summed,
// then divided by N. Good to a few units in its own last place, which is
// below 1e-31 in absolute terms.
double plain_frequency_offset(int32_t i, int32_t n) {
  if (i == 0) {
    return 0.0;
  }
  const double w = grid_normalised_frequency(i, 1.0 / static_cast<double>(n)) * grid_two_pi;
  const double id = static_cast<double>(i);
  const double_double<double> nw = two_prod(static_cast<double>(n), w);
  const double_double<double> ip = two_prod(id, pi_hi);
  return ((((nw.hi - ip.hi) + nw.lo) - ip.lo) - id * pi_mid) / static_cast<double>(n);
}

// cos and sin of an angle of at most about 1.7 by their Taylor series,
// carried until the terms fall below the last bit of double-double.
dd_sincos taylor_sincos(double_double<double> x) {
  const double_double<double> x2 = dd_mul(x, x);
  double_double<double> sin_term = x;
  double_double<double> cos_term{1.0, 0.0};
  double_double<double> sin_sum = x;
  double_double<double> cos_sum{1.0, 0.0};
  for (int k = 1; k <= 20 && std::fabs(cos_term.hi) > 1e-36; ++k) {
    const double two_k = 2.0 * k;
    sin_term = dd_neg(dd_div(dd_mul(sin_term, x2), two_k * (two_k + 1.0)));
    cos_term = dd_neg(dd_div(dd_mul(cos_term, x2), (two_k - 1.0) * two_k));
    sin_sum = dd_add(sin_sum, sin_term);
    cos_sum = dd_add(cos_sum, cos_term);
  }
  return {cos_sum, sin_sum};
}

// Double-double cos and sin, one record of four doubles an entry: cos hi,
// sin hi, cos lo, sin lo.
struct dd_table {
  double *records = nullptr;

  void store(int32_t j, const dd_sincos &v) const {
    double *r = records + 4 * static_cast<std::ptrdiff_t>(j);
    r[0] = v.cos.hi;
    r[1] = v.sin.hi;
    r[2] = v.cos.lo;
    r[3] = v.sin.lo;
  }
  dd_sincos load(int32_t j) const {
    const double *r = records + 4 * static_cast<std::ptrdiff_t>(j);
    return {{r[0], r[2]}, {r[1], r[3]}};
  }
};

struct grid_tables {
  int32_t n = 0;
  int32_t quarter = 0; // entries for m = 0 ... n/2
  int32_t step = 0;    // the two-level split m = q * step + r
  int32_t coarse_count = 0;
  // Plain cos and sin of m*pi/N on the quarter turn, as pairs, for the
  // term-by-term sums, and the fine angles' plain values they are formed
  // from; formed when first wanted.
  double *plain = nullptr;
  double *plain_fine = nullptr;
  bool plain_ready = false;
  // e^{-j w_i} for every point, real and imaginary parts, for the plain
  // Horner's rule; formed when first wanted.
  double *unit_re = nullptr;
  double *unit_im = nullptr;
  bool plain_units_ready = false;
  // Double-double values at the coarse angles q*step*pi/N and the fine
  // angles r*pi/N that compose every angle of the quarter turn.
  dd_table coarse;
  dd_table fine;
  bool levels_ready = false;
  // Entries wanted are few enough to take straight from the series,
  // without forming the two levels first.
  bool direct_entries = false;
  // w_i - i*pi/N to double precision: for every point once the term sums
  // want it, otherwise where a point needs the compensated evaluation.
  double *offset = nullptr;
  // e^{-j w_i} in double-double for the points that need the compensated
  // evaluation, four doubles a point (real hi, real lo, imaginary hi,
  // imaginary lo); NaN until a point needs it.
  double *unit = nullptr;
  // Points of the current polynomial that need the compensated evaluation
  // (point indices, held as doubles).
  double *failing = nullptr;
};

int32_t two_level_step(int32_t quarter) {
  auto step = static_cast<int32_t>(std::sqrt(static_cast<double>(quarter)));
  while (step * step < quarter) {
    ++step;
  }
  return std::max(step, 1);
}

struct workspace_layout {
  std::size_t quarter;
  std::size_t step;
  std::size_t coarse_count;
  std::size_t doubles;
};

workspace_layout layout_for(int32_t n) {
  workspace_layout l{};
  l.quarter = static_cast<std::size_t>(n / 2 + 1);
  l.step = static_cast<std::size_t>(two_level_step(static_cast<int32_t>(l.quarter)));
  l.coarse_count = (l.quarter - 1) / l.step + 1;
  const auto points = static_cast<std::size_t>(n);
  // The plain table and its fine angles, the two levels, the offsets, the
  // points' plain and double-double unit values and the failing points'
  // indices.
  l.doubles = 2 * l.quarter + 2 * l.step + 4 * l.coarse_count + 4 * l.step + 8 * points;
  return l;
}

dd_table table_at(double *&next, std::size_t length) {
  dd_table t{next};
  next += 4 * length;
  return t;
}

grid_tables tables_over(std::span<double> workspace, int32_t n) {
  const workspace_layout l = layout_for(n);
  grid_tables t;
  t.n = n;
  t.quarter = static_cast<int32_t>(l.quarter);
  t.step = static_cast<int32_t>(l.step);
  t.coarse_count = static_cast<int32_t>(l.coarse_count);
  double *next = workspace.data();
  t.plain = next;
  next += 2 * l.quarter;
  t.plain_fine = next;
  next += 2 * l.step;
  t.coarse = table_at(next, l.coarse_count);
  t.fine = table_at(next, l.step);
  t.offset = next;
  next += n;
  t.unit_re = next;
  next += n;
  t.unit_im = next;
  next += n;
  t.unit = next;
  next += 4 * static_cast<std::size_t>(n);
  t.failing = next;
  return t;
}

void build_levels(grid_tables &t) {
  for (int32_t q = 0; q < t.coarse_count; ++q) {
    t.coarse.store(q, taylor_sincos(multiple_of_pi_over_n(q * t.step, t.n)));
  }
  for (int32_t r = 0; r < t.step; ++r) {
    t.fine.store(r, taylor_sincos(multiple_of_pi_over_n(r, t.n)));
  }
  t.levels_ready = true;
}

// cos and sin of (alpha + beta) from those of alpha and beta.
dd_sincos angle_sum(const dd_sincos &a, const dd_sincos &b) {
  return {dd_add(dd_mul(a.cos, b.cos), dd_neg(dd_mul(a.sin, b.sin))),
          dd_add(dd_mul(a.sin, b.cos), dd_mul(a.cos, b.sin))};
}

// The double-double cos and sin of m*pi/N, 0 <= m <= n/2.
dd_sincos exact_entry(grid_tables &t, int32_t m) {
  if (t.direct_entries) {
    return taylor_sincos(multiple_of_pi_over_n(m, t.n));
  }
  if (!t.levels_ready) {
    build_levels(t);
  }
  return angle_sum(t.coarse.load(m / t.step), t.fine.load(m % t.step));
}

// Plain table: each entry from a coarse and a fine angle, within a few
// units in the last place.
void build_plain_table(grid_tables &t) {
  double *fine_plain = t.plain_fine;
  for (int32_t r = 0; r < t.step; ++r) {
    const double angle = multiple_of_pi_over_n(r, t.n).hi;
    fine_plain[2 * r] = std::cos(angle);
    fine_plain[2 * r + 1] = std::sin(angle);
  }
  for (int32_t q = 0; q < t.coarse_count; ++q) {
    const double angle = multiple_of_pi_over_n(q * t.step, t.n).hi;
    const double coarse_cos = std::cos(angle);
    const double coarse_sin = std::sin(angle);
    const int32_t first = q * t.step;
    const int32_t count = std::min(t.step, t.quarter - first);
    for (int32_t r = 0; r < count; ++r) {
      const double fine_cos = fine_plain[2 * r];
      const double fine_sin = fine_plain[2 * r + 1];
      t.plain[2 * (first + r)] = coarse_cos * fine_cos - coarse_sin * fine_sin;
      t.plain[2 * (first + r) + 1] = coarse_sin * fine_cos + coarse_cos * fine_sin;
    }
  }
  t.plain_ready = true;
}

// Symmetry of the circle: the angle m*pi/N, 0 <= m < 2N, on the quarter
// turn. Written with selections only, so that loops over points vectorise.
struct folded {
  int32_t index;
  bool cos_negative;
  bool sin_negative;
};

inline folded fold(int32_t m, int32_t n) {
  const bool lower_half = m > n;
  const int32_t h = lower_half ? 2 * n - m : m;
  const bool left = 2 * h > n;
  return {left ? n - h : h, left, lower_half};
}

// Plain sums for points first ... first + count - 1: x = c[0] + sum c[k]
// cos(k w), y = -sum c[k] sin(k w), term by term, for coefficients that are
// not finite or too large for Horner's rule: their infinities and NaN come
// out where the literal sums give them.
void term_sums(std::span<const double> c, const grid_tables &t, int32_t first, int32_t count,
               double *__restrict x, double *__restrict y) {
  const int32_t n = t.n;
  const double *__restrict table = t.plain;
  const int32_t two_n = 2 * n;
  int32_t m[plain_block];
  for (int32_t j = 0; j < count; ++j) {
    x[j] = c[0];
    y[j] = 0.0;
    m[j] = 0;
  }
  const double *__restrict offset = t.offset + first;
  for (std::size_t k = 1; k < c.size(); ++k) {
    const double ck = c[k];
    const double kd = static_cast<double>(k);
    for (int32_t j = 0; j < count; ++j) {
      int32_t mm = m[j] + first + j;
      mm = mm >= two_n ? mm - two_n : mm;
      m[j] = mm;
      const folded f = fold(mm, n);
      const double cos_value = table[2 * f.index];
      const double sin_value = table[2 * f.index + 1];
      const double cv = f.cos_negative ? -cos_value : cos_value;
      const double sv = f.sin_negative ? -sin_value : sin_value;
      const double eps = kd * offset[j];
      const double cp = cv - sv * eps;
      const double sp = sv + cv * eps;
      x[j] += ck * cp;
      y[j] -= ck * sp;
    }
  }
}

// e^{-j w_i} = cos w_i - j sin w_i for every point, at the grid's own w_i.
void form_plain_units(grid_tables &t) {
  const double reciprocal_of_n = 1.0 / static_cast<double>(t.n);
  double w[plain_block];
  for (int32_t first = 0; first < t.n; first += plain_block) {
    const int32_t count = std::min(t.n - first, plain_block);
    for (int32_t j = 0; j < count; ++j) {
      w[j] = grid_normalised_frequency(first + j, reciprocal_of_n) * grid_two_pi;
    }
    const auto size = static_cast<std::size_t>(count);
    unit_circle_values({w, size}, {t.unit_re + first, size}, {t.unit_im + first, size});
    for (int32_t j = 0; j < count; ++j) {
      t.unit_im[first + j] = -t.unit_im[first + j];
    }
  }
  t.plain_units_ready = true;
}

// Horner's rule r = c[k] + u * r from the last coefficient down, for count
// points at once, and the sum of |re| + |im| of every partial value for
// the running error bound.
void horner_sums(std::span<const double> c, const double *__restrict u_re,
                 const double *__restrict u_im, int32_t count, double *__restrict x,
                 double *__restrict y, double *__restrict running) {
  for (int32_t j = 0; j < count; ++j) {
    x[j] = c.back();
    y[j] = 0.0;
    running[j] = std::fabs(c.back());
  }
  for (std::size_t k = c.size() - 1; k-- > 0;) {
    const double ck = c[k];
    for (int32_t j = 0; j < count; ++j) {
      const double re = (x[j] * u_re[j] - y[j] * u_im[j]) + ck;
      const double im = x[j] * u_im[j] + y[j] * u_re[j];
      x[j] = re;
      y[j] = im;
      running[j] += std::fabs(re) + std::fabs(im);
    }
  }
}

// The value at a point that the plain sum leaves too uncertain, by Horner's
// rule from the last coefficient down, r = c[k] + u * r with u = e^{-j w_i},
// every value a pair of double-doubles. Each product keeps the exact
// remainder of its high parts and the cross terms of the low parts; each
// sum of high parts is exact, its error joining the low part. The pairs are
// not renormalised: a low part that outgrows its high part (after a
// cancellation) is itself a few units in the last place of the terms, so
// the next product's rounding of it stays at double-double level.
struct dd_complex {
  double re_hi;
  double re_lo;
  double im_hi;
  double im_lo;
};

inline double_double<double> dd_product(double a_hi, double a_lo, double b_hi, double b_lo) {
  const double_double<double> p = two_prod(a_hi, b_hi);
  return {p.hi, p.lo + (a_hi * b_lo + a_lo * b_hi)};
}

inline dd_complex horner_step(const dd_complex &r, const dd_complex &u, double c) {
  const double_double<double> re_re = dd_product(r.re_hi, r.re_lo, u.re_hi, u.re_lo);
  const double_double<double> im_im = dd_product(r.im_hi, r.im_lo, u.im_hi, u.im_lo);
  const double_double<double> re_im = dd_product(r.re_hi, r.re_lo, u.im_hi, u.im_lo);
  const double_double<double> im_re = dd_product(r.im_hi, r.im_lo, u.re_hi, u.re_lo);
  const double_double<double> d = two_sum(re_re.hi, -im_im.hi);
  const double_double<double> e = two_sum(d.hi, c);
  const double_double<double> f = two_sum(re_im.hi, im_re.hi);
  return {e.hi, (d.lo + e.lo) + (re_re.lo - im_im.lo), f.hi, f.lo + (re_im.lo + im_re.lo)};
}

void compensated_points(std::span<const double> c, const grid_tables &t, const int32_t *points,
                        int32_t count, std::span<complex_value> values) {
  for (int32_t j = 0; j < count; ++j) {
    const double *unit = t.unit + 4 * static_cast<std::ptrdiff_t>(points[j]);
    const dd_complex u{unit[0], unit[1], unit[2], unit[3]};
    dd_complex r{c.back(), 0.0, 0.0, 0.0};
    for (std::size_t k = c.size() - 1; k-- > 0;) {
      r = horner_step(r, u, c[k]);
    }
    values[static_cast<std::size_t>(points[j])] = {r.re_hi + r.re_lo, r.im_hi + r.im_lo};
  }
}

// e^{-j w_i} in double-double: cos and sin of i*pi/N (0 <= i < N), turned
// by the small angle d = w_i - i*pi/N. The grid rounds w_i to within a few
// units in its last place, so |d| < 1e-14: cos d = 1 - d^2/2 and sin d = d,
// the next terms lying below the last bit of a double-double; d itself is
// known to within 1e-31, about the error of the double-double arithmetic.
void form_unit(grid_tables &t, int32_t i) {
  const folded f = fold(i, t.n);
  // i < N: the angle lies in the upper half turn, where only the cosine
  // changes sign.
  dd_sincos e = exact_entry(t, f.index);
  if (f.cos_negative) {
    e.cos = dd_neg(e.cos);
  }
  const double d = t.offset[i];
  const double half_d2 = 0.5 * d * d;
  const double_double<double> c = dd_add(e.cos, dd_neg(dd_mul(e.sin, d)));
  const double_double<double> s = dd_add(e.sin, dd_mul(e.cos, d));
  const dd_sincos turned{fast_two_sum(c.hi, c.lo - e.cos.hi * half_d2),
                         fast_two_sum(s.hi, s.lo - e.sin.hi * half_d2)};
  double *unit = t.unit + 4 * static_cast<std::ptrdiff_t>(i);
  unit[0] = turned.cos.hi;
  unit[1] = turned.cos.lo;
  unit[2] = -turned.sin.hi;
  unit[3] = -turned.sin.lo;
}

bool portable_only = false;

#if defined(SORVANE_GRID_AVX2)
bool avx2_available() {
  static const bool available = grid_avx2_available();
  return available && !portable_only;
}

#endif

// Horner's rule for a block of points, four at a time where the processor
// allows.
void plain_block_sums(std::span<const double> c, const double *u_re, const double *u_im,
                      int32_t count, double *x, double *y, double *running) {
  int32_t done = 0;
#if defined(SORVANE_GRID_AVX2)
  if (avx2_available()) {
    done = count - count % 4;
    grid_horner_sums_avx2(c.data(), c.size(), u_re, u_im, done, x, y, running);
  }
#endif
  if (done < count) {
    horner_sums(c, u_re + done, u_im + done, count - done, x + done, y + done, running + done);
  }
}

// The compensated values of listed points, four at a time where the
// processor allows.
void compensated_block_sums(std::span<const double> c, const grid_tables &t, const int32_t *points,
                            int32_t count, std::span<complex_value> values) {
  int32_t done = 0;
#if defined(SORVANE_GRID_AVX2)
  if (avx2_available()) {
    done = count - count % 4;
    grid_compensated_points_avx2(c.data(), c.size(), t.unit, points, done, values.data());
  }
#endif
  if (done < count) {
    compensated_points(c, t, points + done, count - done, values);
  }
}

// The units of listed points, four at a time from the two levels where the
// processor allows.
void form_units(grid_tables &t, const int32_t *points, int32_t count) {
  int32_t done = 0;
#if defined(SORVANE_GRID_AVX2)
  if (!t.direct_entries && avx2_available()) {
    if (!t.levels_ready) {
      build_levels(t);
    }
    done = count - count % 4;
    grid_units_avx2({t.n, t.step, t.coarse.records, t.fine.records, t.offset}, points, done,
                    t.unit);
  }
#endif
  for (int32_t j = done; j < count; ++j) {
    form_unit(t, points[j]);
  }
}

void evaluate_with_tables(std::span<const double> c, grid_tables &t,
                          std::span<complex_value> values) {
  const auto n = static_cast<int32_t>(values.size());
  if (c.empty()) {
    std::fill(values.begin(), values.end(), complex_value{0.0, 0.0});
    return;
  }
  double sum_abs = 0.0;
  for (const double ck : c) {
    sum_abs += std::fabs(ck);
  }
  double x[plain_block];
  double y[plain_block];
  if (!(sum_abs < largest_horner_sum)) {
    if (!t.plain_ready) {
      build_plain_table(t);
      for (int32_t i = 0; i < n; ++i) {
        t.offset[i] = plain_frequency_offset(i, n);
      }
    }
    for (int32_t first = 0; first < n; first += plain_block) {
      const int32_t count = std::min(n - first, plain_block);
      term_sums(c, t, first, count, x, y);
      for (int32_t j = 0; j < count; ++j) {
        values[static_cast<std::size_t>(first + j)] = {x[j], y[j]};
      }
    }
    return;
  }
  if (!t.plain_units_ready) {
    form_plain_units(t);
  }
  int32_t failing = 0;
  double running[plain_block];
  for (int32_t first = 0; first < n; first += plain_block) {
    const int32_t count = std::min(n - first, plain_block);
    plain_block_sums(c, t.unit_re + first, t.unit_im + first, count, x, y, running);
    for (int32_t j = 0; j < count; ++j) {
      // Each step of Horner's rule errs by at most sqrt(5) u |r| in the
      // product and u |r| in the sum; e^{-j w_i} has each part within one
      // unit in its last place, so is within 2 u in modulus. Summed over
      // the steps, with |r| <= |re| + |im|: 5.24 u, taken as 6 u.
      const double bound = 1.01 * 6.0 * unit_roundoff * running[j];
      const double modulus = std::sqrt(x[j] * x[j] + y[j] * y[j]);
      values[static_cast<std::size_t>(first + j)] = {x[j], y[j]};
      if (!(bound <= grid_evaluation_tolerance * modulus)) {
        t.failing[failing++] = static_cast<double>(first + j);
      }
    }
  }
  if (failing == 0) {
    return;
  }
  // Each failing point needs its own e^{-j w_i} once (the numerator and the
  // denominator share it): a few straight from the series, many from the
  // two levels.
  int32_t missing = 0;
  for (int32_t f = 0; f < failing; ++f) {
    missing += std::isnan(t.unit[4 * static_cast<std::ptrdiff_t>(t.failing[f])]) ? 1 : 0;
  }
  t.direct_entries = !t.levels_ready && missing <= t.coarse_count + t.step;
  int32_t points[compensated_block];
  for (int32_t f = 0; f < failing; f += compensated_block) {
    const int32_t count = std::min(failing - f, compensated_block);
    int32_t without_unit[compensated_block];
    int32_t without = 0;
    for (int32_t j = 0; j < count; ++j) {
      points[j] = static_cast<int32_t>(t.failing[f + j]);
      if (std::isnan(t.unit[4 * static_cast<std::ptrdiff_t>(points[j])])) {
        t.offset[points[j]] = plain_frequency_offset(points[j], t.n);
        without_unit[without++] = points[j];
      }
    }
    form_units(t, without_unit, without);
    compensated_block_sums(c, t, points, count, values);
  }
}

grid_tables prepared_tables(std::span<double> workspace, int32_t n) {
  grid_tables t = tables_over(workspace, n);
  for (int32_t i = 0; i < n; ++i) {
    t.unit[4 * static_cast<std::ptrdiff_t>(i)] = std::numeric_limits<double>::quiet_NaN();
  }
  return t;
}

} // namespace

void grid_evaluation_force_portable(bool portable) { portable_only = portable; }

std::size_t grid_evaluation_workspace_size(int32_t n) { return n <= 0 ? 0 : layout_for(n).doubles; }

void grid_evaluate(std::span<const double> coefficients, std::span<double> workspace,
                   std::span<complex_value> values) {
  if (values.empty()) {
    return;
  }
  grid_tables t = prepared_tables(workspace, static_cast<int32_t>(values.size()));
  evaluate_with_tables(coefficients, t, values);
}

void grid_evaluate_filter(std::span<const double> numerator, std::span<const double> denominator,
                          std::span<double> workspace, std::span<complex_value> numerator_values,
                          std::span<complex_value> denominator_values) {
  if (numerator_values.empty()) {
    return;
  }
  grid_tables t = prepared_tables(workspace, static_cast<int32_t>(numerator_values.size()));
  evaluate_with_tables(numerator, t, numerator_values);
  evaluate_with_tables(denominator, t, denominator_values);
}
