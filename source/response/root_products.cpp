// Root products over blocks of points: the plain pass through the chosen
// kernel (root_products_kernels.h), runs of renormalisation_interval roots
// at a time with a renormalisation after each; then the points whose bound
// is too large formed again in double-double, their units from the
// unit-values stage. root_products.h states the error analysis.
#include "response/root_products.h"

#include "response/double_double.h"
#include "response/grid_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int32_t block = 256;
constexpr double unit_roundoff = 0x1p-53;
constexpr double sqrt_five = 2.23606797749979;
// The error of a scaled part that underflows, with room to spare.
constexpr double underflow_error = 0x1p-1073;
// Range outside which the double-double products are renormalised.
constexpr double exact_product_low = 0x1p-400;
constexpr double exact_product_high = 0x1p400;

using dd = double_double<double>;

scaled_root scale_root(double re, double im) {
  const double larger = std::max(std::fabs(re), std::fabs(im));
  const int shift = larger < 1.0 ? 0 : std::ilogb(1.0 + larger);
  const double sigma = std::ldexp(1.0, -shift);
  return {sigma, -re * sigma, -im * sigma,
          plain_unit_error * unit_roundoff * sigma + underflow_error, static_cast<double>(shift)};
}

// The power of two 2^-exponent that brings a normal reference to between
// 0.5 and 1; for zero, subnormal, very large and non-finite references,
// which kept points never have, 1 and 0. Bit operations only.
struct normalising_power {
  double scale;
  double exponent;
};

normalising_power normalising_power_of(double reference) {
  const auto biased = static_cast<int64_t>((std::bit_cast<uint64_t>(reference) >> 52) & 0x7ff);
  const bool in_range = biased >= 1 && biased <= 2044;
  const auto scale = std::bit_cast<double>(static_cast<uint64_t>(2045 - biased) << 52);
  return {in_range ? scale : 1.0, in_range ? static_cast<double>(biased - 1022) : 0.0};
}

void normalise(double &re, double &im, double &exponent) {
  const normalising_power power = normalising_power_of(std::max(std::fabs(re), std::fabs(im)));
  re *= power.scale;
  im *= power.scale;
  exponent += power.exponent;
}

bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The plain pass over the points first ... first + points - 1: mantissa,
// exponent and claimed bound of each (block arrays).
void plain_block(const root_product_grid &grid, std::span<const double> roots, std::size_t count,
                 int32_t first, int32_t points, double *m_re, double *m_im, double *exponents,
                 double *bounds) {
  const grid_kernels &kernels = grid_kernels_chosen();
  const int32_t padded = grid_kernel_padded(points);
  double error_sum[block];
  double size_product[block];
  for (int32_t j = 0; j < padded; ++j) {
    m_re[j] = 1.0;
    m_im[j] = 0.0;
    exponents[j] = 0.0;
    error_sum[j] = 0.0;
    size_product[j] = 1.0;
  }
  const root_factor_block running{grid.cosines + first, grid.sines + first, m_re, m_im, error_sum,
                                  size_product};
  double shift = 0.0;
  scaled_root scaled[renormalisation_interval];
  for (std::size_t run = 0; run < count; run += renormalisation_interval) {
    const auto length =
        static_cast<int32_t>(std::min<std::size_t>(renormalisation_interval, count - run));
    for (int32_t k = 0; k < length; ++k) {
      const std::size_t root = run + static_cast<std::size_t>(k);
      scaled[k] = scale_root(roots[2 * root], roots[2 * root + 1]);
      shift += scaled[k].shift;
    }
    kernels.root_factors(scaled, length, padded, running);
    for (int32_t j = 0; j < points; ++j) {
      normalise(m_re[j], m_im[j], exponents[j]);
    }
    // The pair of the bound only needs bringing back before another run.
    if (run + renormalisation_interval < count) {
      for (int32_t j = 0; j < points; ++j) {
        const normalising_power pair = normalising_power_of(size_product[j]);
        size_product[j] *= pair.scale;
        error_sum[j] *= pair.scale;
      }
    }
  }
  const double rounding = static_cast<double>(count) * (1.0 + sqrt_five) * unit_roundoff;
  for (int32_t j = 0; j < points; ++j) {
    exponents[j] += shift;
    bounds[j] = plain_bound_margin * (error_sum[j] / size_product[j] + rounding);
  }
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

// The product at one point from its double-double unit.
void exact_product(std::span<const double> roots, std::size_t count, const exact_unit &e,
                   complex_value &mantissa, double &exponent) {
  dd p_re{1.0, 0.0};
  dd p_im{0.0, 0.0};
  double shift = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const scaled_root r = scale_root(roots[2 * k], roots[2 * k + 1]);
    const dd f_re = dd_add(dd{e.re.hi * r.sigma, e.re.lo * r.sigma}, dd{r.neg_re, 0.0});
    const dd f_im = dd_add(dd{e.im.hi * r.sigma, e.im.lo * r.sigma}, dd{r.neg_im, 0.0});
    const dd re = dd_add(dd_mul(p_re, f_re), dd_neg(dd_mul(p_im, f_im)));
    const dd im = dd_add(dd_mul(p_im, f_re), dd_mul(p_re, f_im));
    p_re = re;
    p_im = im;
    shift += r.shift;
    const double larger = std::max(std::fabs(p_re.hi), std::fabs(p_im.hi));
    if (larger < exact_product_low || larger > exact_product_high) {
      const normalising_power power = normalising_power_of(larger);
      p_re = {p_re.hi * power.scale, p_re.lo * power.scale};
      p_im = {p_im.hi * power.scale, p_im.lo * power.scale};
      shift += power.exponent;
    }
  }
  mantissa = {p_re.hi + p_re.lo, p_im.hi + p_im.lo};
  exponent = shift;
  normalise(mantissa.re, mantissa.im, exponent);
}

// The listed points' products in double-double (at most `block` points),
// point j's in mantissas[j] and exponents[j].
void exact_points(root_product_grid &grid, std::span<const double> roots, std::size_t count,
                  const int32_t *points, int32_t listed, complex_value *mantissas,
                  double *exponents) {
  if (!grid.tables_built) {
    grid.tables = unit_tables_build(grid.n, grid.table_storage);
    grid.tables_built = true;
  }
  const int32_t padded = grid_kernel_padded(listed);
  int32_t padded_points[block];
  double re_hi[block];
  double re_lo[block];
  double im_hi[block];
  double im_lo[block];
  for (int32_t j = 0; j < padded; ++j) {
    padded_points[j] = points[std::min(j, listed - 1)];
  }
  unit_values_at(grid.tables, {padded_points, static_cast<std::size_t>(padded)},
                 {re_hi, re_lo, im_hi, im_lo});
  for (int32_t j = 0; j < listed; ++j) {
    // The stage gives e^{-jw}; the factors want e^{jw}.
    const exact_unit e{{re_hi[j], re_lo[j]}, {-im_hi[j], -im_lo[j]}};
    exact_product(roots, count, e, mantissas[j], exponents[j]);
  }
}

} // namespace

std::size_t root_product_grid_size(int32_t n) {
  return n <= 0 ? 0 : unit_tables_size(n) + 2 * static_cast<std::size_t>(grid_kernel_padded(n));
}

root_product_grid root_product_grid_build(int32_t n, std::span<double> storage) {
  root_product_grid grid{n, nullptr, nullptr, {}, {}, false};
  if (n <= 0) {
    return grid;
  }
  const std::size_t tables = unit_tables_size(n);
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  double *cosines = storage.data() + tables;
  double *sines = cosines + padded;
  grid_cos_sin(storage.first(tables), {cosines, static_cast<std::size_t>(n)},
               {sines, static_cast<std::size_t>(n)});
  // The kernels run over whole lanes: the padding is a unit of its own.
  std::fill(cosines + n, cosines + padded, 1.0);
  std::fill(sines + n, sines + padded, 0.0);
  grid.cosines = cosines;
  grid.sines = sines;
  grid.table_storage = storage.first(tables);
  return grid;
}

void grid_root_products_plain(const root_product_grid &grid, std::span<const double> roots,
                              std::size_t count, std::span<complex_value> mantissas,
                              std::span<double> exponents, std::span<double> bounds) {
  count = std::min(count, roots.size() / 2);
  double m_re[block];
  double m_im[block];
  double block_exponents[block];
  for (int32_t first = 0; first < grid.n; first += block) {
    const int32_t points = std::min(block, grid.n - first);
    plain_block(grid, roots, count, first, points, m_re, m_im, block_exponents,
                bounds.data() + first);
    for (int32_t j = 0; j < points; ++j) {
      const auto i = static_cast<std::size_t>(first + j);
      mantissas[i] = {m_re[j], m_im[j]};
      exponents[i] = block_exponents[j];
    }
  }
}

void root_product_exact(root_product_grid &grid, std::span<const double> roots, std::size_t count,
                        int32_t i, complex_value &mantissa, double &exponent) {
  count = std::min(count, roots.size() / 2);
  exact_points(grid, roots, count, &i, 1, &mantissa, &exponent);
}

void grid_root_products(root_product_grid &grid, std::span<const double> roots, std::size_t count,
                        std::span<complex_value> mantissas, std::span<double> exponents) {
  count = std::min(count, roots.size() / 2);
  if (!all_finite(roots.first(2 * count))) {
    textbook_products(grid, roots, count, mantissas, exponents);
    return;
  }
  double m_re[block];
  double m_im[block];
  double block_exponents[block];
  double bounds[block];
  int32_t failing[block];
  for (int32_t first = 0; first < grid.n; first += block) {
    const int32_t points = std::min(block, grid.n - first);
    plain_block(grid, roots, count, first, points, m_re, m_im, block_exponents, bounds);
    int32_t failed = 0;
    for (int32_t j = 0; j < points; ++j) {
      const auto i = static_cast<std::size_t>(first + j);
      mantissas[i] = {m_re[j], m_im[j]};
      exponents[i] = block_exponents[j];
      if (!(bounds[j] <= root_product_tolerance)) {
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
  root_product_grid grid = root_product_grid_build(n, workspace.first(grid_size));
  const std::span<double> pole_exponents = workspace.subspan(grid_size, ratio_exponents.size());
  grid_root_products(grid, zeroes, zero_count, zero_mantissas, ratio_exponents);
  grid_root_products(grid, poles, pole_count, pole_mantissas, pole_exponents);
  for (std::size_t i = 0; i < ratio_exponents.size(); ++i) {
    ratio_exponents[i] -= pole_exponents[i];
  }
}
