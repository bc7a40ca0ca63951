// Grid evaluation of coefficient sums: a table of cos and sin at the
// multiples m*pi/N, formed once per call; a plain sum per point, corrected
// for w_i - i*pi/N, with a running error bound; and, where the bound is too
// large for the tolerance, a compensated sum (Ogita-Rump-Oishi Dot2) against
// double-double table values.
#include "response/grid_evaluation.h"

#include "response/double_double.h"
#include "response/grid.h"

#include <algorithm>
#include <cmath>

namespace {

// pi as the sum of three doubles.
constexpr double pi_hi = 3.141592653589793;
constexpr double pi_mid = 1.2246467991473532e-16;
constexpr double pi_lo = -2.9947698097183397e-33;
constexpr double unit_roundoff = 0x1p-53;
// Points evaluated together by the plain sums.
constexpr std::size_t block_size = 64;
// Beyond this the splitting inside two_prod could overflow; such sums stay
// plain.
constexpr double largest_compensated_sum = 1e290;

// Symmetry of the circle: the angle m*pi/N, 0 <= m < 2N, as a quarter-turn
// table index with the signs of its cosine and sine.
struct folded_index {
  int32_t index;
  double cos_sign;
  double sin_sign;
};

inline folded_index fold(int32_t m, int32_t n) {
  folded_index f{m, 1.0, 1.0};
  if (f.index > n) {
    f.index = 2 * n - f.index;
    f.sin_sign = -1.0;
  }
  if (2 * f.index > n) {
    f.index = n - f.index;
    f.cos_sign = -1.0;
  }
  return f;
}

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

// cos and sin of an angle of at most about 1.7 by their Taylor series,
// carried until the terms fall below the last bit of double-double.
dd_sincos taylor_sincos(double_double x) {
  const double_double x2 = dd_mul(x, x);
  double_double sin_term = x;
  double_double cos_term{1.0, 0.0};
  double_double sin_sum = x;
  double_double cos_sum{1.0, 0.0};
  for (int k = 1; k <= 20; ++k) {
    const double two_k = 2.0 * k;
    sin_term = dd_neg(dd_div(dd_mul(sin_term, x2), two_k * (two_k + 1.0)));
    cos_term = dd_neg(dd_div(dd_mul(cos_term, x2), (two_k - 1.0) * two_k));
    sin_sum = dd_add(sin_sum, sin_term);
    cos_sum = dd_add(cos_sum, cos_term);
  }
  return {cos_sum, sin_sum};
}

struct grid_tables {
  int32_t n = 0;
  int32_t quarter = 0; // entries for m = 0 ... n/2
  int32_t step = 0;    // the two-level split m = q * step + r
  int32_t coarse_count = 0;
  // Plain cos and sin of m*pi/N on the quarter turn.
  double *cos_plain = nullptr;
  double *sin_plain = nullptr;
  // Double-double values on the quarter turn: cos hi, cos lo, sin hi, sin lo.
  double *exact = nullptr;
  bool exact_ready = false;
  // Double-double values at q*step*pi/N and r*pi/N, four doubles each.
  double *coarse = nullptr;
  double *fine = nullptr;
  bool levels_ready = false;
  // Entries formed one by one before the whole table pays off.
  int32_t entries_on_demand = 0;
};

int32_t two_level_step(int32_t quarter) {
  auto step = static_cast<int32_t>(std::sqrt(static_cast<double>(quarter)));
  while (step * step < quarter) {
    ++step;
  }
  return std::max(step, 1);
}

grid_tables tables_over(std::span<double> workspace, int32_t n) {
  grid_tables t;
  t.n = n;
  t.quarter = n / 2 + 1;
  t.step = two_level_step(t.quarter);
  t.coarse_count = (t.quarter - 1) / t.step + 1;
  double *next = workspace.data();
  t.cos_plain = next;
  next += t.quarter;
  t.sin_plain = next;
  next += t.quarter;
  t.exact = next;
  next += 4 * static_cast<std::size_t>(t.quarter);
  t.coarse = next;
  next += 4 * static_cast<std::size_t>(t.coarse_count);
  t.fine = next;
  return t;
}

void store(double *at, const dd_sincos &v) {
  at[0] = v.cos.hi;
  at[1] = v.cos.lo;
  at[2] = v.sin.hi;
  at[3] = v.sin.lo;
}

dd_sincos load(const double *at) { return {{at[0], at[1]}, {at[2], at[3]}}; }

void build_levels(grid_tables &t) {
  for (int32_t q = 0; q < t.coarse_count; ++q) {
    store(t.coarse + 4 * q, taylor_sincos(multiple_of_pi_over_n(q * t.step, t.n)));
  }
  for (int32_t r = 0; r < t.step; ++r) {
    store(t.fine + 4 * r, taylor_sincos(multiple_of_pi_over_n(r, t.n)));
  }
  t.levels_ready = true;
}

// The double-double cos and sin of m*pi/N, 0 <= m <= n/2, by angle addition
// of a coarse and a fine angle.
dd_sincos compose_entry(const grid_tables &t, int32_t m) {
  const dd_sincos a = load(t.coarse + 4 * (m / t.step));
  const dd_sincos b = load(t.fine + 4 * (m % t.step));
  return {dd_add(dd_mul(a.cos, b.cos), dd_neg(dd_mul(a.sin, b.sin))),
          dd_add(dd_mul(a.sin, b.cos), dd_mul(a.cos, b.sin))};
}

dd_sincos exact_entry(grid_tables &t, int32_t m) {
  if (t.exact_ready) {
    return load(t.exact + 4 * static_cast<std::size_t>(m));
  }
  if (!t.levels_ready) {
    build_levels(t);
  }
  if (++t.entries_on_demand > t.quarter) {
    for (int32_t j = 0; j < t.quarter; ++j) {
      store(t.exact + 4 * static_cast<std::size_t>(j), compose_entry(t, j));
    }
    t.exact_ready = true;
    return load(t.exact + 4 * static_cast<std::size_t>(m));
  }
  return compose_entry(t, m);
}

// Plain table: each entry from a coarse and a fine angle, within a few
// units in the last place (the error bound allows for ten).
void build_plain_table(grid_tables &t) {
  const int32_t step = t.step;
  double coarse_cos = 1.0;
  double coarse_sin = 0.0;
  for (int32_t m = 0; m < t.quarter; ++m) {
    const int32_t r = m % step;
    if (r == 0) {
      const double angle = multiple_of_pi_over_n(m, t.n).hi;
      coarse_cos = std::cos(angle);
      coarse_sin = std::sin(angle);
      t.cos_plain[m] = coarse_cos;
      t.sin_plain[m] = coarse_sin;
      continue;
    }
    // The fine angles repeat for every coarse one: keep them in the fine
    // slots' first two doubles until the exact levels overwrite them.
    if (m < step) {
      const double angle = multiple_of_pi_over_n(r, t.n).hi;
      t.fine[4 * r] = std::cos(angle);
      t.fine[4 * r + 1] = std::sin(angle);
    }
    const double fine_cos = t.fine[4 * r];
    const double fine_sin = t.fine[4 * r + 1];
    t.cos_plain[m] = coarse_cos * fine_cos - coarse_sin * fine_sin;
    t.sin_plain[m] = coarse_sin * fine_cos + coarse_cos * fine_sin;
  }
}

// One point by the compensated sum: X = c[0] + sum c[k] cos(k w) and
// Y = -sum c[k] sin(k w), each with its running error term, rounded once.
complex_value compensated_point(std::span<const double> c, grid_tables &t, int32_t i,
                                double offset) {
  const int32_t n = t.n;
  double x_hi = c[0];
  double x_lo = 0.0;
  double y_hi = 0.0;
  double y_lo = 0.0;
  int32_t m = 0;
  for (std::size_t k = 1; k < c.size(); ++k) {
    m += i;
    if (m >= 2 * n) {
      m -= 2 * n;
    }
    const folded_index f = fold(m, n);
    const dd_sincos e = exact_entry(t, f.index);
    const double ch = f.cos_sign * e.cos.hi;
    const double cl = f.cos_sign * e.cos.lo;
    const double sh = f.sin_sign * e.sin.hi;
    const double sl = f.sin_sign * e.sin.lo;
    // k*w_i = m*pi/N + k*offset (mod 2pi); the Taylor terms of the small
    // angle k*offset go into the low parts.
    const double eps = static_cast<double>(k) * offset;
    const double eps2 = 0.5 * eps * eps;
    const double eps3 = eps2 * eps / 3.0;
    const double cos_lo = cl - sh * eps - ch * eps2 + sh * eps3;
    const double sin_lo = sl + ch * eps - sh * eps2 - ch * eps3;
    const double ck = c[k];
    const double_double px = two_prod(ck, ch);
    const double_double sx = two_sum(x_hi, px.hi);
    x_hi = sx.hi;
    x_lo += px.lo + sx.lo + ck * cos_lo;
    const double_double py = two_prod(ck, sh);
    const double_double sy = two_sum(y_hi, -py.hi);
    y_hi = sy.hi;
    y_lo += sy.lo - py.lo - ck * sin_lo;
  }
  return {x_hi + x_lo, y_hi + y_lo};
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
  const double c0 = c[0];
  const int32_t two_n = 2 * n;
  double x[block_size];
  double y[block_size];
  double running[block_size];
  double offset[block_size];
  int32_t m[block_size];
  for (int32_t first = 0; first < n; first += static_cast<int32_t>(block_size)) {
    const int32_t count = std::min(n - first, static_cast<int32_t>(block_size));
    for (int32_t j = 0; j < count; ++j) {
      x[j] = c0;
      y[j] = 0.0;
      running[j] = 0.0;
      m[j] = 0;
      offset[j] = grid_frequency_offset(first + j, n);
    }
    for (std::size_t k = 1; k < c.size(); ++k) {
      const double ck = c[k];
      const double kd = static_cast<double>(k);
      for (int32_t j = 0; j < count; ++j) {
        int32_t mm = m[j] + first + j;
        mm = mm >= two_n ? mm - two_n : mm;
        m[j] = mm;
        const folded_index f = fold(mm, n);
        const double cv = f.cos_sign * t.cos_plain[f.index];
        const double sv = f.sin_sign * t.sin_plain[f.index];
        const double eps = kd * offset[j];
        const double cp = cv - sv * eps;
        const double sp = sv + cv * eps;
        x[j] += ck * cp;
        y[j] -= ck * sp;
        running[j] += std::fabs(x[j]) + std::fabs(y[j]);
      }
    }
    for (int32_t j = 0; j < count; ++j) {
      // Table entries within 10 ulp, the offset correction and the product
      // within 3 more, each partial sum rounded once, and the neglected
      // second-order term of the offset.
      const double bound = 1.01 * (unit_roundoff * (26.0 * sum_abs + running[j]) +
                                   offset[j] * offset[j] * sum_k2_abs);
      const double modulus = std::sqrt(x[j] * x[j] + y[j] * y[j]);
      complex_value v{x[j], y[j]};
      if (!(bound <= grid_evaluation_tolerance * modulus) && std::isfinite(bound) &&
          may_compensate) {
        v = compensated_point(c, t, first + j, offset[j]);
      }
      values[static_cast<std::size_t>(first + j)] = v;
    }
  }
}

} // namespace

double grid_frequency_offset(int32_t i, int32_t n) {
  if (i == 0 || n <= 0) {
    return 0.0;
  }
  const double w = grid_normalised_frequency(i, 1.0 / static_cast<double>(n)) * grid_two_pi;
  const double id = static_cast<double>(i);
  // N*w - i*pi with every product exact; the leading parts cancel exactly.
  const double_double nw = two_prod(static_cast<double>(n), w);
  const double_double ip = two_prod(id, pi_hi);
  const double_double ip_mid = two_prod(id, pi_mid);
  double difference = nw.hi - ip.hi;
  difference += nw.lo;
  difference -= ip.lo;
  difference -= ip_mid.hi;
  difference -= ip_mid.lo;
  difference -= id * pi_lo;
  return difference / static_cast<double>(n);
}

std::size_t grid_evaluation_workspace_size(int32_t n) {
  if (n <= 0) {
    return 0;
  }
  const int32_t quarter = n / 2 + 1;
  const int32_t step = two_level_step(quarter);
  const int32_t coarse_count = (quarter - 1) / step + 1;
  return 6 * static_cast<std::size_t>(quarter) + 4 * static_cast<std::size_t>(coarse_count) +
         4 * static_cast<std::size_t>(step);
}

void grid_evaluate(std::span<const double> coefficients, std::span<double> workspace,
                   std::span<complex_value> values) {
  if (values.empty()) {
    return;
  }
  grid_tables t = tables_over(workspace, static_cast<int32_t>(values.size()));
  build_plain_table(t);
  evaluate_with_tables(coefficients, t, values);
}

void grid_evaluate_filter(std::span<const double> numerator, std::span<const double> denominator,
                          std::span<double> workspace, std::span<complex_value> numerator_values,
                          std::span<complex_value> denominator_values) {
  if (numerator_values.empty()) {
    return;
  }
  grid_tables t = tables_over(workspace, static_cast<int32_t>(numerator_values.size()));
  build_plain_table(t);
  evaluate_with_tables(numerator, t, numerator_values);
  evaluate_with_tables(denominator, t, denominator_values);
}
