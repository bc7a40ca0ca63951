// Root products over blocks of points: the plain pass through the chosen
// kernel (root_products_kernels.h), runs of renormalisation_interval roots
// at a time with a renormalisation after each; then the points whose bound
// is too large formed again in double-double, their units from the
// unit-values stage. root_products.h states the error analysis.
#include "response/root_products.h"

#include "response/double_double.h"
#include "response/fixed_point.h"
#include "response/fixed_unit_values.h"
#include "response/grid.h"
#include "response/grid_kernels.h"
#include "response/root_products_kernels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t block = 256;
// Roots of a product scaled once for all blocks, at most.
constexpr std::size_t prepared_capacity = 128;
constexpr double sqrt_five = 2.23606797749979;
constexpr double sqrt_two = 1.4142135623730951;
// The error of a scaled part that underflows, with room to spare.
constexpr double underflow_error = 0x1p-1073;
// Range outside which the double-double products are renormalised.
constexpr double exact_product_low = 0x1p-400;
constexpr double exact_product_high = 0x1p400;
// The share of the tolerance that the roots bounded once for the whole
// circle may take together.
constexpr double untracked_share = 1.0 / 8.0;
// What the rounding and underflow of a root's two squares can take from
// their difference from sigma^2, beyond 4u of their sum.
constexpr double squares_underflow = 0x1p-1060;
// Factors that cover the roundings of the circle bound's own arithmetic,
// a few u each, with room to spare.
constexpr double circle_bound_shrink = 0.99;
constexpr double circle_bound_grow = 1.01;
// What the double-double arithmetic of one factor can add to a product's
// relative error: the factor's own sum (3 u^2), the complex product (two
// products of 7 u^2 and a sum of 3 u^2, 7 sqrt 2 + 3 < 13 u^2), and at the
// fixed-point levels the u^2 of the conversion: 17 u^2, claimed as 32.
constexpr double exact_rounding_per_factor = 32.0 * unit_roundoff * unit_roundoff;
// The error of a factor's parts that underflow in the scaling by sigma or
// in the conversion from fixed point, with room to spare.
constexpr double exact_underflow_error = 0x1p-1072;
// Roots with a part this large take the double-double unit's factors at
// every level (fixed point holds whole parts below 2^62).
constexpr double fixed_root_limit = 0x1p60;
// The conversion's (1 + u) ulp a part, rounded up.
constexpr double fixed_conversion_margin = 1.001;

using dd = double_double<double>;

scaled_root scale_root(double re, double im) {
  const double larger = std::max(std::fabs(re), std::fabs(im));
  const int shift = larger < 1.0 ? 0 : std::ilogb(1.0 + larger);
  const double sigma = std::ldexp(1.0, -shift);
  return {sigma,
          -re * sigma,
          -im * sigma,
          plain_unit_error * unit_roundoff * sigma + underflow_error,
          static_cast<double>(shift),
          true,
          0.0,
          false};
}

// A lower bound on |sigma e - sigma r| for every e on the unit circle:
// |sigma^2 - |sigma r|^2| / (sigma + |sigma Re r| + |sigma Im r|), its
// numerator less what the rounding of the squares and their underflow can
// take from it, and the whole shrunk to cover its own few roundings.
double circle_distance_lower(const scaled_root &r) {
  const double squares = r.neg_re * r.neg_re + r.neg_im * r.neg_im;
  const double sigma_squared = r.sigma * r.sigma;
  const double difference = std::fabs(sigma_squared - squares) -
                            4.0 * unit_roundoff * (sigma_squared + squares) - squares_underflow;
  return circle_bound_shrink * difference / (r.sigma + std::fabs(r.neg_re) + std::fabs(r.neg_im));
}

// Marks r untracked, with that bound as its circle term, when its a / m is
// at most limit at every point of the circle; otherwise leaves it tracked.
void bound_over_circle(scaled_root &r, double limit) {
  const double room = circle_distance_lower(r) - r.error;
  if (!(room > 0.0)) {
    return;
  }
  const double term = circle_bound_grow * sqrt_two * r.error / room;
  if (term <= limit) {
    r.tracked = false;
    r.circle_term = term;
  }
}

void normalise(double &re, double &im, double &exponent) {
  const normalising_power<double> power =
      normalising_power_of(std::max(std::fabs(re), std::fabs(im)));
  re *= power.scale;
  im *= power.scale;
  exponent += power.exponent;
}

// The scaled roots of one product: all of them once when there are at most
// prepared_capacity, otherwise scaled again run by run in each block.
struct prepared_roots {
  std::span<const double> roots;
  std::size_t count;
  // The roots bounded once for the whole circle share untracked_share of
  // the tolerance between them.
  double circle_limit;
  bool all;
  scaled_root scaled[prepared_capacity];
};

// Identical roots give identical plain factors, so the same m at every
// point: the first of them carries the errors of all, and the others are
// left untracked with no term of their own.
void fold_repeated_roots(scaled_root *scaled, int32_t length) {
  for (int32_t k = 1; k < length; ++k) {
    scaled[k].repeats_previous = scaled[k - 1].sigma == scaled[k].sigma &&
                                 scaled[k - 1].neg_re == scaled[k].neg_re &&
                                 scaled[k - 1].neg_im == scaled[k].neg_im;
    for (int32_t j = 0; j < k && scaled[k].tracked; ++j) {
      if (scaled[j].tracked && scaled[j].sigma == scaled[k].sigma &&
          scaled[j].neg_re == scaled[k].neg_re && scaled[j].neg_im == scaled[k].neg_im) {
        scaled[j].error += scaled[k].error;
        scaled[k].tracked = false;
      }
    }
  }
}

void scale_roots(const prepared_roots &p, std::size_t from, int32_t length, scaled_root *scaled) {
  for (int32_t k = 0; k < length; ++k) {
    const std::size_t root = from + static_cast<std::size_t>(k);
    scaled[k] = scale_root(p.roots[2 * root], p.roots[2 * root + 1]);
    bound_over_circle(scaled[k], p.circle_limit);
  }
  fold_repeated_roots(scaled, length);
}

void prepare_roots(std::span<const double> roots, std::size_t count, prepared_roots &p) {
  p.roots = roots;
  p.count = count;
  p.circle_limit =
      untracked_share * acceptance_tolerance / static_cast<double>(std::max<std::size_t>(count, 1));
  p.all = count <= prepared_capacity;
  if (p.all) {
    scale_roots(p, 0, static_cast<int32_t>(count), p.scaled);
  }
}

// The plain pass over the points first ... first + points - 1: mantissa,
// exponent and claimed bound of each (arrays of a block, with room for the
// padding). Returns whether a bound there or in the padding is not within
// the tolerance.
bool plain_block(const root_product_grid &grid, const prepared_roots &p, int32_t first,
                 int32_t points, double *m_re, double *m_im, double *exponents, double *bounds) {
  const grid_kernels &kernels = grid_kernels_chosen();
  const int32_t padded = grid_kernel_padded(points);
  double error_sum[block];
  double size_product[block];
  const root_factor_block running{grid.cosines + first,
                                  grid.sines + first,
                                  m_re,
                                  m_im,
                                  exponents,
                                  error_sum,
                                  size_product,
                                  bounds};
  const double rounding = static_cast<double>(p.count) * (1.0 + sqrt_five) * unit_roundoff;
  double circle_sum = 0.0;
  scaled_root run_roots[renormalisation_interval];
  int32_t beyond = 0;
  for (std::size_t run = 0; run < p.count; run += renormalisation_interval) {
    const auto length =
        static_cast<int32_t>(std::min<std::size_t>(renormalisation_interval, p.count - run));
    const scaled_root *scaled = run_roots;
    if (p.all) {
      scaled = p.scaled + run;
    } else {
      scale_roots(p, run, length, run_roots);
    }
    double shift = 0.0;
    for (int32_t k = 0; k < length; ++k) {
      shift += scaled[k].shift;
      circle_sum += scaled[k].circle_term;
    }
    beyond = kernels.root_factors(scaled, length, padded, {run == 0, shift, circle_sum + rounding},
                                  running);
  }
  if (p.count == 0) {
    std::fill(m_re, m_re + points, 1.0);
    std::fill(m_im, m_im + points, 0.0);
    std::fill(exponents, exponents + points, 0.0);
    std::fill(bounds, bounds + points, 0.0);
  }
  return beyond > 0;
}

// The textbook products, for roots that are not all finite: their
// infinities and NaN come out where the literal products give them.
void textbook_products(const root_product_grid &grid, std::span<const double> roots,
                       std::size_t count, std::span<complex_value> mantissas,
                       std::span<double> exponents) {
  for (int32_t i = 0; i < grid.n; ++i) {
    complex_value product{1.0, 0.0};
    for (std::size_t k = 0; k < count; ++k) {
      complex_value factor;
      complex_add({grid.cosines[i], grid.sines[i]}, {-roots[2 * k], -roots[2 * k + 1]}, factor);
      complex_mul(product, factor, product);
    }
    mantissas[static_cast<std::size_t>(i)] = product;
    exponents[static_cast<std::size_t>(i)] = 0.0;
  }
}

// The double-double unit e^{jw} of one point.
struct exact_unit {
  dd re;
  dd im;
};

// One factor sigma (e - r) of a product past the plain pass, in
// double-double, and a bound on its absolute error: ulps 2^-bits (kept
// apart, since at the longest level it lies below the range of a double)
// and exact_underflow_error.
struct exact_factor {
  dd re;
  dd im;
  double ulps;
  int bits;
};

// The factor from the double-double unit: sigma e is exact but for
// underflow, and e is within double_double_unit_error a part.
exact_factor factor_from_unit(const exact_unit &e, const scaled_root &r) {
  return {dd_add(dd{e.re.hi * r.sigma, e.re.lo * r.sigma}, dd{r.neg_re, 0.0}),
          dd_add(dd{e.im.hi * r.sigma, e.im.lo * r.sigma}, dd{r.neg_im, 0.0}), sqrt_two * r.sigma,
          104};
}

// x as a normalised double-double: hi the nearest double, lo the nearest
// double to the rest after hi truncated to the fixed grid, so within
// (1 + u) ulp + u^2 |x| of x; exact is cleared unless hi + lo is x.
template <int limbs> dd fixed_to_double_double(const fixed_number<limbs> &x, bool &exact) {
  const double hi = fixed_to_double(x);
  bool hi_exact = true;
  const fixed_number<limbs> rest = fixed_sub(x, fixed_from_double<limbs>(hi, hi_exact));
  const double lo = fixed_to_double(rest);
  bool lo_exact = true;
  const fixed_number<limbs> lo_fixed = fixed_from_double<limbs>(lo, lo_exact);
  exact = exact && hi_exact && lo_exact && fixed_is_zero(fixed_sub(rest, lo_fixed));
  return fast_two_sum(hi, lo);
}

// The factor from the fixed-point unit u of e^{-jw} (error delta ulps):
// e - r in fixed point, exact but for the truncation of r onto the grid,
// then to double-double and scaled by sigma. A root with a part beyond
// fixed_root_limit takes the double-double unit's factor, whose error is
// then below 2^-160 of the factor.
template <int limbs>
exact_factor factor_from_fixed_unit(const fixed_unit<limbs> &u, const exact_unit &e,
                                    const scaled_root &r, double re, double im) {
  if (!(std::fabs(re) < fixed_root_limit && std::fabs(im) < fixed_root_limit)) {
    return factor_from_unit(e, r);
  }
  bool root_exact = true;
  const fixed_number<limbs> d_re = fixed_sub(u.value.re, fixed_from_double<limbs>(re, root_exact));
  // The unit is e^{-jw}; the factor wants e^{jw}.
  const fixed_number<limbs> d_im =
      fixed_neg(fixed_add(u.value.im, fixed_from_double<limbs>(im, root_exact)));
  bool converted_exact = true;
  const dd f_re = fixed_to_double_double(d_re, converted_exact);
  const dd f_im = fixed_to_double_double(d_im, converted_exact);
  const double ulps = u.error + (root_exact ? 0.0 : sqrt_two) +
                      (converted_exact ? 0.0 : sqrt_two * fixed_conversion_margin);
  return {dd{f_re.hi * r.sigma, f_re.lo * r.sigma}, dd{f_im.hi * r.sigma, f_im.lo * r.sigma},
          ulps * r.sigma, 64 * (limbs - 1)};
}

// The product of every root's factor, in double-double, renormalised
// whenever it leaves exact_product_low ... exact_product_high, and its
// relative error bound (root_products.h): each factor's ulps 2^-bits and
// underflow over the larger part of its modulus, the arithmetic's
// rounding per factor, the final rounding to plain parts.
template <typename FactorOf>
bounded_root_product product_of_factors(std::span<const double> roots, std::size_t count,
                                        FactorOf factor_of) {
  dd p_re{1.0, 0.0};
  dd p_im{0.0, 0.0};
  double shift = 0.0;
  double relative = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double re = roots[2 * k];
    const double im = roots[2 * k + 1];
    const scaled_root r = scale_root(re, im);
    const exact_factor f = factor_of(r, re, im);
    const double larger = std::max(std::fabs(f.re.hi), std::fabs(f.im.hi));
    if (larger == 0.0 && f.ulps == 0.0) {
      // An exact zero factor: the product is exactly 0.
      return {{0.0, 0.0}, 0.0, 0.0};
    }
    relative += std::ldexp(f.ulps / larger, -f.bits) + exact_underflow_error / larger;
    const dd next_re = dd_add(dd_mul(p_re, f.re), dd_neg(dd_mul(p_im, f.im)));
    const dd next_im = dd_add(dd_mul(p_im, f.re), dd_mul(p_re, f.im));
    p_re = next_re;
    p_im = next_im;
    shift += r.shift;
    const double product_larger = std::max(std::fabs(p_re.hi), std::fabs(p_im.hi));
    if (product_larger < exact_product_low || product_larger > exact_product_high) {
      const normalising_power<double> power = normalising_power_of(product_larger);
      p_re = {p_re.hi * power.scale, p_re.lo * power.scale};
      p_im = {p_im.hi * power.scale, p_im.lo * power.scale};
      shift += power.exponent;
    }
  }
  bounded_root_product product{{p_re.hi + p_re.lo, p_im.hi + p_im.lo}, shift, 0.0};
  normalise(product.mantissa.re, product.mantissa.im, product.exponent);
  product.bound =
      plain_bound_margin * (relative + static_cast<double>(count) * exact_rounding_per_factor) +
      2.0 * unit_roundoff;
  return product;
}

bounded_root_product double_double_product(std::span<const double> roots, std::size_t count,
                                           const exact_unit &e) {
  return product_of_factors(
      roots, count, [&](const scaled_root &r, double, double) { return factor_from_unit(e, r); });
}

template <int limbs>
bounded_root_product fixed_point_product(std::span<const double> roots, std::size_t count,
                                         const exact_unit &e, double w) {
  const fixed_unit<limbs> u = fixed_unit_of<limbs>(w);
  return product_of_factors(roots, count, [&](const scaled_root &r, double re, double im) {
    return factor_from_fixed_unit(u, e, r, re, im);
  });
}

// The product at level 0 (double-double units) or level 1 (the unit in
// fixed point of five limbs, 256 bits of fraction).
bounded_root_product product_at_level(std::span<const double> roots, std::size_t count,
                                      const exact_unit &e, double w, int level) {
  if (level == 0) {
    return double_double_product(roots, count, e);
  }
  return fixed_point_product<5>(roots, count, e, w);
}

// The grid's own w at point index (counted on the whole grid).
double grid_w(const root_product_grid &grid, int32_t index) {
  return grid_radian_frequency(index, grid.tables.request.n_points);
}

// The double-double units of the listed points (at most `block`), the
// stage giving e^{-jw} and the factors wanting e^{jw}.
void exact_units(const root_product_grid &grid, const int32_t *points, int32_t listed,
                 exact_unit *units) {
  const int32_t padded = grid_kernel_padded(listed);
  int32_t padded_points[block];
  double re_hi[block];
  double re_lo[block];
  double im_hi[block];
  double im_lo[block];
  // The units at the points' indices on the whole grid.
  for (int32_t j = 0; j < padded; ++j) {
    padded_points[j] = grid.first + points[std::min(j, listed - 1)];
  }
  unit_values_at(grid.tables, {padded_points, static_cast<std::size_t>(padded)},
                 {re_hi, re_lo, im_hi, im_lo});
  for (int32_t j = 0; j < listed; ++j) {
    units[j] = {{re_hi[j], re_lo[j]}, {-im_hi[j], -im_lo[j]}};
  }
}

// The listed points' products past the plain pass (at most `block`
// points), point j's in mantissas[j] and exponents[j]: in double-double,
// and where its bound does not vouch, from the fixed-point unit.
void exact_points(const root_product_grid &grid, std::span<const double> roots, std::size_t count,
                  const int32_t *points, int32_t listed, complex_value *mantissas,
                  double *exponents) {
  exact_unit units[block];
  exact_units(grid, points, listed, units);
  for (int32_t j = 0; j < listed; ++j) {
    bounded_root_product p = double_double_product(roots, count, units[j]);
    if (!(p.bound <= acceptance_tolerance)) {
      p = fixed_point_product<5>(roots, count, units[j], grid_w(grid, grid.first + points[j]));
    }
    mantissas[j] = p.mantissa;
    exponents[j] = p.exponent;
  }
}

} // namespace

std::size_t root_product_grid_size(int32_t n) {
  return n <= 0 ? 0 : unit_tables_size(n) + 2 * static_cast<std::size_t>(grid_kernel_padded(n));
}

root_product_grid root_product_grid_build(int32_t n, std::span<double> storage) {
  root_product_grid grid{n, nullptr, nullptr, {}, 0};
  if (n <= 0) {
    return grid;
  }
  const std::size_t tables = unit_tables_size(n);
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  double *cosines = storage.data() + tables;
  double *sines = cosines + padded;
  grid.tables = grid_cos_sin(storage.first(tables), {cosines, static_cast<std::size_t>(n)},
                             {sines, static_cast<std::size_t>(n)});
  // The kernels run over whole lanes: the padding is a unit of its own.
  std::fill(cosines + n, cosines + padded, 1.0);
  std::fill(sines + n, sines + padded, 0.0);
  grid.cosines = cosines;
  grid.sines = sines;
  return grid;
}

void grid_root_products_plain(const root_product_grid &grid, std::span<const double> roots,
                              std::size_t count, std::span<complex_value> mantissas,
                              std::span<double> exponents, std::span<double> bounds) {
  count = std::min(count, roots.size() / 2);
  prepared_roots prepared;
  prepare_roots(roots, count, prepared);
  double m_re[block];
  double m_im[block];
  double block_exponents[block];
  double block_bounds[block];
  for (int32_t first = 0; first < grid.n; first += block) {
    const int32_t points = std::min(block, grid.n - first);
    plain_block(grid, prepared, first, points, m_re, m_im, block_exponents, block_bounds);
    for (int32_t j = 0; j < points; ++j) {
      const auto i = static_cast<std::size_t>(first + j);
      mantissas[i] = {m_re[j], m_im[j]};
      exponents[i] = block_exponents[j];
      bounds[i] = block_bounds[j];
    }
  }
}

bounded_root_product root_product_at_level(const root_product_grid &grid,
                                           std::span<const double> roots, std::size_t count,
                                           int32_t i, int level) {
  count = std::min(count, roots.size() / 2);
  const int32_t in_view = i - grid.first;
  exact_unit e;
  exact_units(grid, &in_view, 1, &e);
  return product_at_level(roots, count, e, grid_w(grid, i), level);
}

void grid_root_products(const root_product_grid &grid, std::span<const double> roots,
                        std::size_t count, std::span<complex_value> mantissas,
                        std::span<double> exponents) {
  count = std::min(count, roots.size() / 2);
  if (!all_finite(roots.first(2 * count))) {
    textbook_products(grid, roots, count, mantissas, exponents);
    return;
  }
  prepared_roots prepared;
  prepare_roots(roots, count, prepared);
  double m_re[block];
  double m_im[block];
  double block_exponents[block];
  double bounds[block];
  int32_t failing[block];
  for (int32_t first = 0; first < grid.n; first += block) {
    const int32_t points = std::min(block, grid.n - first);
    const bool beyond =
        plain_block(grid, prepared, first, points, m_re, m_im, block_exponents, bounds);
    // The copies in a loop the compiler vectorises; the points to form
    // again listed only where the kernel saw some.
    complex_value *block_mantissas = mantissas.data() + first;
    double *block_exponents_out = exponents.data() + first;
    for (int32_t j = 0; j < points; ++j) {
      block_mantissas[j] = {m_re[j], m_im[j]};
      block_exponents_out[j] = block_exponents[j];
    }
    int32_t failed = 0;
    for (int32_t j = 0; beyond && j < points; ++j) {
      if (!(bounds[j] <= acceptance_tolerance)) {
        failing[failed++] = first + j;
      }
    }
    if (failed > 0) {
      complex_value exact_mantissas[block];
      double exact_exponents[block];
      exact_points(grid, roots, count, failing, failed, exact_mantissas, exact_exponents);
      for (int32_t j = 0; j < failed; ++j) {
        const auto i = static_cast<std::size_t>(failing[j]);
        mantissas[i] = exact_mantissas[j];
        exponents[i] = exact_exponents[j];
      }
    }
  }
}

namespace {

// Both products on one grid, and the zero product's exponent less the pole
// product's in ratio_exponents; pole_exponents is room for the latter.
void zero_and_pole_products(const root_product_grid &grid, std::span<const double> zeroes,
                            std::size_t zero_count, std::span<const double> poles,
                            std::size_t pole_count, std::span<complex_value> zero_mantissas,
                            std::span<complex_value> pole_mantissas,
                            std::span<double> ratio_exponents, std::span<double> pole_exponents) {
  grid_root_products(grid, zeroes, zero_count, zero_mantissas, ratio_exponents);
  grid_root_products(grid, poles, pole_count, pole_mantissas, pole_exponents);
  for (std::size_t i = 0; i < ratio_exponents.size(); ++i) {
    ratio_exponents[i] -= pole_exponents[i];
  }
}

} // namespace

std::size_t zero_pole_workspace_size(int32_t n) {
  return root_product_grid_size(n) + static_cast<std::size_t>(std::max(n, 0));
}

void grid_zero_pole_products(std::span<const double> zeroes, std::size_t zero_count,
                             std::span<const double> poles, std::size_t pole_count,
                             std::span<double> workspace, std::span<complex_value> zero_mantissas,
                             std::span<complex_value> pole_mantissas,
                             std::span<double> ratio_exponents) {
  const auto n = static_cast<int32_t>(ratio_exponents.size());
  if (n == 0) {
    return;
  }
  const std::size_t grid_size = root_product_grid_size(n);
  const root_product_grid grid = root_product_grid_build(n, workspace.first(grid_size));
  zero_and_pole_products(grid, zeroes, zero_count, poles, pole_count, zero_mantissas,
                         pole_mantissas, ratio_exponents,
                         workspace.subspan(grid_size, ratio_exponents.size()));
}

std::size_t zero_pole_block_workspace_size(int32_t n, int32_t block) {
  return n <= 0 ? 0
                : unit_tables_size(n) +
                      3 * static_cast<std::size_t>(grid_kernel_padded(std::min(block, n)));
}

zero_pole_blocks zero_pole_blocks_start(int32_t n, int32_t block, std::span<double> workspace) {
  zero_pole_blocks blocks{{}, std::min(block, n), workspace};
  if (n > 0) {
    blocks.tables = unit_tables_build(n, workspace.first(unit_tables_size(n)));
  }
  return blocks;
}

void grid_zero_pole_products_block(const zero_pole_blocks &blocks, std::span<const double> zeroes,
                                   std::size_t zero_count, std::span<const double> poles,
                                   std::size_t pole_count, int32_t first,
                                   std::span<complex_value> zero_mantissas,
                                   std::span<complex_value> pole_mantissas,
                                   std::span<double> ratio_exponents) {
  const auto n = static_cast<int32_t>(ratio_exponents.size());
  if (n == 0) {
    return;
  }
  // After the tables: the cosines and sines of the call's points, padded as
  // root_product_grid_build pads them, and the pole exponents.
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(blocks.block));
  double *cosines = blocks.workspace.data() + unit_tables_size(blocks.tables.request.n_points);
  double *sines = cosines + padded;
  const std::span<double> pole_exponents{sines + padded, ratio_exponents.size()};
  // Each range but the last fills whole vectors; the last pads its own,
  // which the padding below then sets.
  for (int32_t done = 0; done < n; done += plain_units_block) {
    plain_units_of_range(blocks.tables, first + done, std::min(plain_units_block, n - done),
                         cosines + done, sines + done);
  }
  for (int32_t i = 0; i < n; ++i) {
    sines[i] = -sines[i];
  }
  std::fill(cosines + n, cosines + grid_kernel_padded(n), 1.0);
  std::fill(sines + n, sines + grid_kernel_padded(n), 0.0);
  const root_product_grid grid{n, cosines, sines, blocks.tables, first};
  zero_and_pole_products(grid, zeroes, zero_count, poles, pole_count, zero_mantissas,
                         pole_mantissas, ratio_exponents, pole_exponents);
}
