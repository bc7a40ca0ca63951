// Grid evaluation of coefficient sums: a table of cos and sin at the
// multiples m*pi/N, formed once per call; a plain sum per point, corrected
// for w_i - i*pi/N, with a running error bound; and, where the bound is too
// large for the tolerance, a compensated sum (Ogita-Rump-Oishi Dot2) against
// double-double table values. Processors with AVX2 and FMA run the two
// inner loops four points at a time (grid_evaluation_avx2.cpp), with the
// same bits as the portable loops here; the file is compiled without
// contraction of products into fused operations so that this holds.
#include "response/grid_evaluation.h"

#include "response/double_double.h"
#include "response/grid.h"
#include "response/grid_evaluation_avx2.h"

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
// Points summed together by the plain sums, and by the compensated sums.
constexpr int32_t plain_block = 256;
constexpr int32_t compensated_block = 64;
// Beyond this the splitting inside two_prod could overflow; such sums stay
// plain.
constexpr double largest_compensated_sum = 1e290;

struct dd_sincos {
  double_double cos;
  double_double sin;
};

// j*pi/N in double-double.
double_double multiple_of_pi_over_n(int32_t j, int32_t n) {
  const double jd = static_cast<double>(j);
  const double_double p = two_prod(jd, pi_hi);
  const double_double product = fast_two_sum(p.hi, p.lo + (jd * pi_mid + jd * pi_lo));
  return dd_div(product, static_cast<double>(n));
}

// w_i - i*pi/N in double-double: N*w - i*pi with every product exact (the
// leading parts cancel exactly), summed without loss, then divided by N.
double_double frequency_offset(int32_t i, int32_t n) {
  if (i == 0 || n <= 0) {
    return {0.0, 0.0};
  }
  const double w = grid_normalised_frequency(i, 1.0 / static_cast<double>(n)) * grid_two_pi;
  const double id = static_cast<double>(i);
  const double_double nw = two_prod(static_cast<double>(n), w);
  const double_double ip = two_prod(id, pi_hi);
  const double_double ip_mid = two_prod(id, pi_mid);
  double_double difference = two_sum(nw.hi - ip.hi, nw.lo);
  for (const double term : {-ip.lo, -ip_mid.hi, -ip_mid.lo, -id * pi_lo}) {
    const double_double t = two_sum(difference.hi, term);
    difference = fast_two_sum(t.hi, t.lo + difference.lo);
  }
  return dd_div(difference, static_cast<double>(n));
}

// w_i - i*pi/N to double precision: the same differences, rounded as they
// are summed.
double plain_frequency_offset(int32_t i, int32_t n) {
  if (i == 0) {
    return 0.0;
  }
  const double w = grid_normalised_frequency(i, 1.0 / static_cast<double>(n)) * grid_two_pi;
  const double id = static_cast<double>(i);
  const double_double nw = two_prod(static_cast<double>(n), w);
  const double_double ip = two_prod(id, pi_hi);
  return ((((nw.hi - ip.hi) + nw.lo) - ip.lo) - id * pi_mid) / static_cast<double>(n);
}

// k * offset in double-double.
inline double_double small_angle(double k, double offset_hi, double offset_lo) {
  const double_double p = two_prod(k, offset_hi);
  return {p.hi, p.lo + k * offset_lo};
}

// cos and sin of an angle of at most about 1.7 by their Taylor series,
// carried until the terms fall below the last bit of double-double.
dd_sincos taylor_sincos(double_double x) {
  const double_double x2 = dd_mul(x, x);
  double_double sin_term = x;
  double_double cos_term{1.0, 0.0};
  double_double sin_sum = x;
  double_double cos_sum{1.0, 0.0};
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
// sin hi, cos lo, sin lo. The sums read an entry at a scattered index for
// every term, so keeping its four parts together costs one cache line
// instead of four.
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
  // Plain cos and sin of m*pi/N on the quarter turn, as pairs.
  double *plain = nullptr;
  // Double-double values on the quarter turn, and at the coarse angles
  // q*step*pi/N and the fine angles r*pi/N that compose them.
  dd_table exact;
  dd_table coarse;
  dd_table fine;
  bool exact_ready = false;
  bool levels_ready = false;
  // Entries wanted one by one are few enough to take straight from the
  // series, without forming the two levels first.
  bool direct_entries = false;
  // w_i - i*pi/N for every point to double precision, for the plain sums,
  // and in double-double (NaN until a point needs it) for the compensated
  // sums.
  double *offset = nullptr;
  double *exact_offset = nullptr;
  double *exact_offset_lo = nullptr;
  // Points of the current polynomial that need the compensated sum (point
  // indices, held as doubles).
  double *failing = nullptr;
};

int32_t two_level_step(int32_t quarter) {
  auto step = static_cast<int32_t>(std::sqrt(static_cast<double>(quarter)));
  while (step * step < quarter) {
    ++step;
  }
  return std::max(step, 1);
}

// Doubles to a 32-byte boundary: a record then never straddles two cache
// lines.
constexpr std::size_t record_alignment = 4;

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
  // Plain and exact tables, the two levels, the offsets, and the failing
  // points' indices; and room to start the records on a 32-byte boundary.
  l.doubles = 6 * l.quarter + 4 * l.coarse_count + 4 * l.step + 4 * points + record_alignment - 1;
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
  next += (record_alignment -
           reinterpret_cast<std::uintptr_t>(next) / sizeof(double) % record_alignment) %
          record_alignment;
  t.exact = table_at(next, l.quarter);
  t.plain = next;
  next += 2 * l.quarter;
  t.coarse = table_at(next, l.coarse_count);
  t.fine = table_at(next, l.step);
  t.offset = next;
  next += n;
  t.exact_offset = next;
  next += n;
  t.exact_offset_lo = next;
  next += n;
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
  if (t.exact_ready) {
    return t.exact.load(m);
  }
  if (t.direct_entries) {
    return taylor_sincos(multiple_of_pi_over_n(m, t.n));
  }
  if (!t.levels_ready) {
    build_levels(t);
  }
  return angle_sum(t.coarse.load(m / t.step), t.fine.load(m % t.step));
}

void build_exact_table(grid_tables &t) {
  if (!t.levels_ready) {
    build_levels(t);
  }
  for (int32_t q = 0; q < t.coarse_count; ++q) {
    const dd_sincos a = t.coarse.load(q);
    const int32_t first = q * t.step;
    const int32_t count = std::min(t.step, t.quarter - first);
    for (int32_t r = 0; r < count; ++r) {
      t.exact.store(first + r, angle_sum(a, t.fine.load(r)));
    }
  }
  t.exact_ready = true;
}

// Plain table: each entry from a coarse and a fine angle, within a few
// units in the last place (the error bound allows for ten).
void build_plain_table(grid_tables &t) {
  // The fine angles' plain values wait in the fine level's low parts,
  // which only the exact levels use, and they are built later.
  double *fine_plain = t.fine.records;
  for (int32_t r = 0; r < t.step; ++r) {
    const double angle = multiple_of_pi_over_n(r, t.n).hi;
    fine_plain[4 * r + 2] = std::cos(angle);
    fine_plain[4 * r + 3] = std::sin(angle);
  }
  for (int32_t q = 0; q < t.coarse_count; ++q) {
    const double angle = multiple_of_pi_over_n(q * t.step, t.n).hi;
    const double coarse_cos = std::cos(angle);
    const double coarse_sin = std::sin(angle);
    const int32_t first = q * t.step;
    const int32_t count = std::min(t.step, t.quarter - first);
    for (int32_t r = 0; r < count; ++r) {
      const double fine_cos = fine_plain[4 * r + 2];
      const double fine_sin = fine_plain[4 * r + 3];
      t.plain[2 * (first + r)] = coarse_cos * fine_cos - coarse_sin * fine_sin;
      t.plain[2 * (first + r) + 1] = coarse_sin * fine_cos + coarse_cos * fine_sin;
    }
  }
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
// cos(k w), y = -sum c[k] sin(k w), and the sum of the partial sums'
// magnitudes for the running error bound.
void plain_sums(std::span<const double> c, const grid_tables &t, int32_t first, int32_t count,
                double *__restrict x, double *__restrict y, double *__restrict running) {
  const int32_t n = t.n;
  const double *__restrict table = t.plain;
  const int32_t two_n = 2 * n;
  int32_t m[plain_block];
  for (int32_t j = 0; j < count; ++j) {
    x[j] = c[0];
    y[j] = 0.0;
    running[j] = 0.0;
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
      running[j] += std::fabs(x[j]) + std::fabs(y[j]);
    }
  }
}

// One term of the compensated sums: k*w_i = m*pi/N + eps (mod 2pi) with the
// small angle eps = k*offset in double-double. cos(m*pi/N + eps) =
// c - s*eps - c*eps^2/2 + s*eps^3/6: the first-order term is formed exactly
// and folded into the high part, the rest goes into the low part (and the
// same for the sine).
// eps^3/6 is formed as (eps^2/2) * eps * (1/3): a product, not a division,
// in this third-order term that lies far below the low part's own rounding.
constexpr double one_third = 1.0 / 3.0;

struct compensated_sum {
  double x_hi;
  double x_lo;
  double y_hi;
  double y_lo;
};

inline void add_term(compensated_sum &s, double ck, double_double eps, double ch, double cl,
                     double sh, double sl) {
  const double eps2 = 0.5 * eps.hi * eps.hi;
  const double eps3 = eps2 * eps.hi * one_third;
  const double_double cos_first = two_prod(sh, eps.hi);
  const double_double cos_sum = two_sum(ch, -cos_first.hi);
  const double cos_lo =
      cos_sum.lo + ((((cl - cos_first.lo) - sh * eps.lo) - ch * eps2) + sh * eps3);
  const double_double sin_first = two_prod(ch, eps.hi);
  const double_double sin_sum = two_sum(sh, sin_first.hi);
  const double sin_lo =
      sin_sum.lo + ((((sl + sin_first.lo) + ch * eps.lo) - sh * eps2) - ch * eps3);
  ch = cos_sum.hi;
  sh = sin_sum.hi;
  const double_double px = two_prod(ck, ch);
  const double_double sx = two_sum(s.x_hi, px.hi);
  s.x_hi = sx.hi;
  s.x_lo += px.lo + sx.lo + ck * cos_lo;
  const double_double py = two_prod(ck, sh);
  const double_double sy = two_sum(s.y_hi, -py.hi);
  s.y_hi = sy.hi;
  s.y_lo += sy.lo - py.lo - ck * sin_lo;
}

// One point by the compensated sum, its table entries formed as needed.
complex_value compensated_point(std::span<const double> c, grid_tables &t, int32_t i) {
  const int32_t n = t.n;
  compensated_sum s{c[0], 0.0, 0.0, 0.0};
  int32_t m = 0;
  for (std::size_t k = 1; k < c.size(); ++k) {
    m += i;
    m = m >= 2 * n ? m - 2 * n : m;
    const folded f = fold(m, n);
    const dd_sincos e = exact_entry(t, f.index);
    const double cs = f.cos_negative ? -1.0 : 1.0;
    const double ss = f.sin_negative ? -1.0 : 1.0;
    add_term(s, c[k], small_angle(static_cast<double>(k), t.exact_offset[i], t.exact_offset_lo[i]),
             cs * e.cos.hi, cs * e.cos.lo, ss * e.sin.hi, ss * e.sin.lo);
  }
  return {s.x_hi + s.x_lo, s.y_hi + s.y_lo};
}

// The same for a block of points at once, from the whole exact table.
void compensated_points(std::span<const double> c, const grid_tables &t, const int32_t *points,
                        int32_t count, std::span<complex_value> values) {
  const int32_t n = t.n;
  const int32_t two_n = 2 * n;
  const double *__restrict records = t.exact.records;
  const double *__restrict offset = t.exact_offset;
  const double *__restrict offset_lo = t.exact_offset_lo;
  int32_t m[compensated_block];
  compensated_sum s[compensated_block];
  for (int32_t j = 0; j < count; ++j) {
    s[j] = {c[0], 0.0, 0.0, 0.0};
    m[j] = 0;
  }
  for (std::size_t k = 1; k < c.size(); ++k) {
    const double ck = c[k];
    const double kd = static_cast<double>(k);
    for (int32_t j = 0; j < count; ++j) {
      const int32_t i = points[j];
      int32_t mm = m[j] + i;
      mm = mm >= two_n ? mm - two_n : mm;
      m[j] = mm;
      const folded f = fold(mm, n);
      const double cs = f.cos_negative ? -1.0 : 1.0;
      const double ss = f.sin_negative ? -1.0 : 1.0;
      const double *r = records + 4 * f.index;
      add_term(s[j], ck, small_angle(kd, offset[i], offset_lo[i]), cs * r[0], cs * r[2], ss * r[1],
               ss * r[3]);
    }
  }
  for (int32_t j = 0; j < count; ++j) {
    values[static_cast<std::size_t>(points[j])] = {s[j].x_hi + s[j].x_lo, s[j].y_hi + s[j].y_lo};
  }
}

bool portable_only = false;

#if defined(SORVANE_GRID_AVX2)
bool avx2_available() {
  static const bool available = grid_avx2_available();
  return available && !portable_only;
}

grid_kernel_tables kernel_tables(const grid_tables &t) {
  return {t.n, t.plain, t.exact.records, t.offset, t.exact_offset, t.exact_offset_lo};
}
#endif

// The plain sums of a block, four points at a time where the processor
// allows.
void plain_block_sums(std::span<const double> c, const grid_tables &t, int32_t first, int32_t count,
                      double *x, double *y, double *running) {
  int32_t done = 0;
#if defined(SORVANE_GRID_AVX2)
  if (avx2_available()) {
    done = count - count % 4;
    grid_plain_sums_avx2(c.data(), c.size(), kernel_tables(t), first, done, x, y, running);
  }
#endif
  if (done < count) {
    plain_sums(c, t, first + done, count - done, x + done, y + done, running + done);
  }
}

// The compensated sums of listed points from the whole exact table.
void compensated_block_sums(std::span<const double> c, const grid_tables &t, const int32_t *points,
                            int32_t count, std::span<complex_value> values) {
  int32_t done = 0;
#if defined(SORVANE_GRID_AVX2)
  if (avx2_available()) {
    done = count - count % 4;
    grid_compensated_points_avx2(c.data(), c.size(), kernel_tables(t), points, done, values.data());
  }
#endif
  if (done < count) {
    compensated_points(c, t, points + done, count - done, values);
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
  double sum_k2_abs = 0.0;
  for (std::size_t k = 0; k < c.size(); ++k) {
    const double kd = static_cast<double>(k);
    sum_abs += std::fabs(c[k]);
    sum_k2_abs += kd * kd * std::fabs(c[k]);
  }
  const bool may_compensate = sum_abs < largest_compensated_sum;
  int32_t failing = 0;
  double x[plain_block];
  double y[plain_block];
  double running[plain_block];
  for (int32_t first = 0; first < n; first += plain_block) {
    const int32_t count = std::min(n - first, plain_block);
    plain_block_sums(c, t, first, count, x, y, running);
    for (int32_t j = 0; j < count; ++j) {
      const double offset = t.offset[first + j];
      // Table entries within 10 ulp, the offset correction and the product
      // within 3 more, each partial sum rounded once, and the neglected
      // second-order term of the offset.
      const double bound =
          1.01 * (unit_roundoff * (26.0 * sum_abs + running[j]) + offset * offset * sum_k2_abs);
      const double modulus = std::sqrt(x[j] * x[j] + y[j] * y[j]);
      values[static_cast<std::size_t>(first + j)] = {x[j], y[j]};
      if (!(bound <= grid_evaluation_tolerance * modulus) && std::isfinite(bound) &&
          may_compensate) {
        const int32_t i = first + j;
        if (std::isnan(t.exact_offset[i])) {
          const double_double d = frequency_offset(i, n);
          t.exact_offset[i] = d.hi;
          t.exact_offset_lo[i] = d.lo;
        }
        t.failing[failing++] = static_cast<double>(i);
      }
    }
  }
  // A few points take their table entries one by one (straight from the
  // series when they are fewer than the two levels would cost); many pay
  // for the whole exact table and are summed together.
  const auto work = static_cast<int64_t>(failing) * static_cast<int64_t>(c.size() - 1);
  if (!t.exact_ready && work < t.quarter) {
    t.direct_entries = !t.levels_ready && work <= t.coarse_count + t.step;
    for (int32_t f = 0; f < failing; ++f) {
      const auto i = static_cast<int32_t>(t.failing[f]);
      values[static_cast<std::size_t>(i)] = compensated_point(c, t, i);
    }
    return;
  }
  if (!t.exact_ready) {
    build_exact_table(t);
  }
  int32_t points[compensated_block];
  for (int32_t f = 0; f < failing; f += compensated_block) {
    const int32_t count = std::min(failing - f, compensated_block);
    for (int32_t j = 0; j < count; ++j) {
      points[j] = static_cast<int32_t>(t.failing[f + j]);
    }
    compensated_block_sums(c, t, points, count, values);
  }
}

grid_tables prepared_tables(std::span<double> workspace, int32_t n) {
  grid_tables t = tables_over(workspace, n);
  build_plain_table(t);
  for (int32_t i = 0; i < n; ++i) {
    t.offset[i] = plain_frequency_offset(i, n);
    t.exact_offset[i] = std::numeric_limits<double>::quiet_NaN();
  }
  return t;
}

} // namespace

double grid_frequency_offset(int32_t i, int32_t n) { return frequency_offset(i, n).hi; }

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
