// Root products over blocks of points: the factors of one root are applied
// to every point of a block before the next root, so that the loop over
// points vectorises; with them the two running products whose ratio is the
// plain bound's sum. Points whose bound is too large are formed again in
// double-double, one at a time. The file is compiled without contraction
// into fused operations, and the AVX2 variant (chosen at run time on
// x86-64) is the same loop with wider vectors, so both give the same bits.
#include "response/root_products.h"

#include "response/double_double.h"
#include "response/grid_evaluation.h"
#include "response/unit_circle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::size_t block = 256;
constexpr double unit_roundoff = 0x1p-53;
constexpr double sqrt_five = 2.23606797749979;
// The error of a scaled part that underflows, with room to spare.
constexpr double underflow_error = 0x1p-1073;
// Range outside which the double-double products are renormalised.
constexpr double exact_product_low = 0x1p-400;
constexpr double exact_product_high = 0x1p400;

#if defined(__GNUC__)
#define SORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define SORVANE_ALWAYS_INLINE inline
#endif

// One root as its factors use it: the power of two sigma = 2^-shift that
// scales it, -sigma r, and the absolute error a of its plain factors.
struct scaled_root {
  double sigma;
  double neg_re;
  double neg_im;
  double error;
  double shift;
};

scaled_root scale_root(double re, double im) {
  const double larger = std::max(std::fabs(re), std::fabs(im));
  const int shift = larger < 1.0 ? 0 : std::ilogb(1.0 + larger);
  const double sigma = std::ldexp(1.0, -shift);
  return {sigma, -re * sigma, -im * sigma,
          plain_unit_error * unit_roundoff * sigma + underflow_error, static_cast<double>(shift)};
}

// The running values of a block of points: the product, and the two
// products whose ratio is sum_k a_k / m_k (error_sum over size_product).
struct running_products {
  double *re;
  double *im;
  double *exponent;
  double *error_sum;
  double *size_product;
};

// The power of two 2^-exponent that brings a normal reference to between
// 0.5 and 1; for zero, subnormal, very large and non-finite references,
// which kept points never have, 1 and 0. Bit operations only, so that the
// loops over points vectorise.
struct normalising_power {
  double scale;
  double exponent;
};

SORVANE_ALWAYS_INLINE normalising_power normalising_power_of(double reference) {
  const auto biased = static_cast<int64_t>((std::bit_cast<uint64_t>(reference) >> 52) & 0x7ff);
  const bool in_range = biased >= 1 && biased <= 2044;
  const auto scale = std::bit_cast<double>(static_cast<uint64_t>(2045 - biased) << 52);
  return {in_range ? scale : 1.0, in_range ? static_cast<double>(biased - 1022) : 0.0};
}

// Multiplies the running products of a block of points by the factors of
// count roots, then brings each product, and the pair of the bound, back
// to between 0.5 and 1 by powers of two. The arrays do not overlap.
SORVANE_ALWAYS_INLINE void multiply_factors(const scaled_root *__restrict roots, std::size_t count,
                                            std::size_t points, const double *__restrict e_re,
                                            const double *__restrict e_im, double *__restrict p_re,
                                            double *__restrict p_im, double *__restrict exponent,
                                            double *__restrict error_sum,
                                            double *__restrict size_product) {
  for (std::size_t k = 0; k < count; ++k) {
    const double sigma = roots[k].sigma;
    const double neg_re = roots[k].neg_re;
    const double neg_im = roots[k].neg_im;
    const double error = roots[k].error;
    for (std::size_t j = 0; j < points; ++j) {
      const double f_re = e_re[j] * sigma + neg_re;
      const double f_im = e_im[j] * sigma + neg_im;
      const double re = p_re[j] * f_re - p_im[j] * f_im;
      const double im = p_im[j] * f_re + p_re[j] * f_im;
      p_re[j] = re;
      p_im[j] = im;
      const double size = std::max(std::fabs(f_re), std::fabs(f_im));
      error_sum[j] = error_sum[j] * size + error * size_product[j];
      size_product[j] *= size;
    }
  }
  for (std::size_t j = 0; j < points; ++j) {
    const normalising_power product =
        normalising_power_of(std::max(std::fabs(p_re[j]), std::fabs(p_im[j])));
    p_re[j] *= product.scale;
    p_im[j] *= product.scale;
    exponent[j] += product.exponent;
    const normalising_power pair = normalising_power_of(size_product[j]);
    size_product[j] *= pair.scale;
    error_sum[j] *= pair.scale;
  }
}

SORVANE_ALWAYS_INLINE void apply_factors(const scaled_root *roots, std::size_t count,
                                         std::size_t points, const double *e_re, const double *e_im,
                                         running_products p) {
  multiply_factors(roots, count, points, e_re, e_im, p.re, p.im, p.exponent, p.error_sum,
                   p.size_product);
}

void apply_factors_portable(const scaled_root *roots, std::size_t count, std::size_t points,
                            const double *e_re, const double *e_im, running_products p) {
  apply_factors(roots, count, points, e_re, e_im, p);
}

bool portable_only = false;

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) void apply_factors_avx2(const scaled_root *roots, std::size_t count,
                                                        std::size_t points, const double *e_re,
                                                        const double *e_im, running_products p) {
  apply_factors(roots, count, points, e_re, e_im, p);
}

bool avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available && !portable_only;
}
#endif

void apply_factors_here(const scaled_root *roots, std::size_t count, std::size_t points,
                        const double *e_re, const double *e_im, running_products p) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (avx2_available()) {
    apply_factors_avx2(roots, count, points, e_re, e_im, p);
    return;
  }
#endif
  apply_factors_portable(roots, count, points, e_re, e_im, p);
}

// Scales a and b by the power of two that brings the larger of |reference|
// to between 0.5 and 1, and adds that power to exponent. Zero and values
// that are not finite stay as they are.
void renormalise(double reference, double &a, double &b, double &exponent) {
  if (reference == 0.0 || !std::isfinite(reference)) {
    return;
  }
  int e = 0;
  std::frexp(reference, &e);
  a = std::ldexp(a, -e);
  b = std::ldexp(b, -e);
  exponent += e;
}

void renormalise_product(double &re, double &im, double &exponent) {
  renormalise(std::max(std::fabs(re), std::fabs(im)), re, im, exponent);
}

bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The plain pass over one block of at most `block` points: mantissa,
// exponent and claimed bound of each.
void plain_block(std::span<const double> roots, std::size_t count, std::span<const double> w,
                 double *m_re, double *m_im, double *exponents, double *bounds) {
  const std::size_t points = w.size();
  double e_re[block];
  double e_im[block];
  double error_sum[block];
  double size_product[block];
  unit_circle_values(w, {e_re, points}, {e_im, points});
  for (std::size_t j = 0; j < points; ++j) {
    m_re[j] = 1.0;
    m_im[j] = 0.0;
    exponents[j] = 0.0;
    error_sum[j] = 0.0;
    size_product[j] = 1.0;
  }
  const running_products p{m_re, m_im, exponents, error_sum, size_product};
  double shift = 0.0;
  scaled_root scaled[renormalisation_interval];
  for (std::size_t first = 0; first < count; first += renormalisation_interval) {
    const std::size_t chunk = std::min(renormalisation_interval, count - first);
    for (std::size_t k = 0; k < chunk; ++k) {
      scaled[k] = scale_root(roots[2 * (first + k)], roots[2 * (first + k) + 1]);
      shift += scaled[k].shift;
    }
    apply_factors_here(scaled, chunk, points, e_re, e_im, p);
  }
  const double rounding = static_cast<double>(count) * (1.0 + sqrt_five) * unit_roundoff;
  for (std::size_t j = 0; j < points; ++j) {
    exponents[j] += shift;
    bounds[j] = plain_bound_margin * (error_sum[j] / size_product[j] + rounding);
  }
}

// The textbook products, for roots that are not all finite: their
// infinities and NaN come out where the literal products give them.
void textbook_products(std::span<const double> roots, std::size_t count, std::span<const double> w,
                       std::span<complex_value> mantissas, std::span<double> exponents) {
  double e_re[block];
  double e_im[block];
  for (std::size_t first = 0; first < w.size(); first += block) {
    const std::size_t points = std::min(block, w.size() - first);
    unit_circle_values(w.subspan(first, points), {e_re, points}, {e_im, points});
    for (std::size_t j = 0; j < points; ++j) {
      complex_value product{1.0, 0.0};
      for (std::size_t k = 0; k < count; ++k) {
        complex_value factor;
        complex_add({e_re[j], e_im[j]}, {-roots[2 * k], -roots[2 * k + 1]}, factor);
        complex_mul(product, factor, product);
      }
      mantissas[first + j] = product;
      exponents[first + j] = 0.0;
    }
  }
}

using dd_pair = double_double;

dd_pair dd_scaled(double hi, double lo, double sigma) { return {hi * sigma, lo * sigma}; }

} // namespace

void root_products_force_portable(bool portable) { portable_only = portable; }

void root_product_exact(std::span<const double> roots, std::size_t count, int32_t i, int32_t n,
                        complex_value &mantissa, double &exponent) {
  double unit[4];
  grid_exact_unit(i, n, unit);
  // grid_exact_unit gives e^{-jw}; the factors want e^{jw}.
  const double e_re_hi = unit[0];
  const double e_re_lo = unit[1];
  const double e_im_hi = -unit[2];
  const double e_im_lo = -unit[3];
  dd_pair p_re{1.0, 0.0};
  dd_pair p_im{0.0, 0.0};
  double shift = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const scaled_root r = scale_root(roots[2 * k], roots[2 * k + 1]);
    const dd_pair f_re = dd_add(dd_scaled(e_re_hi, e_re_lo, r.sigma), {r.neg_re, 0.0});
    const dd_pair f_im = dd_add(dd_scaled(e_im_hi, e_im_lo, r.sigma), {r.neg_im, 0.0});
    const dd_pair re = dd_add(dd_mul(p_re, f_re), dd_neg(dd_mul(p_im, f_im)));
    const dd_pair im = dd_add(dd_mul(p_im, f_re), dd_mul(p_re, f_im));
    p_re = re;
    p_im = im;
    shift += r.shift;
    const double larger = std::max(std::fabs(p_re.hi), std::fabs(p_im.hi));
    if (larger < exact_product_low || larger > exact_product_high) {
      const double before = shift;
      renormalise(larger, p_re.hi, p_im.hi, shift);
      p_re.lo = std::ldexp(p_re.lo, static_cast<int>(before - shift));
      p_im.lo = std::ldexp(p_im.lo, static_cast<int>(before - shift));
    }
  }
  mantissa = {p_re.hi + p_re.lo, p_im.hi + p_im.lo};
  exponent = shift;
  renormalise_product(mantissa.re, mantissa.im, exponent);
}

void grid_root_products_plain(std::span<const double> roots, std::size_t count,
                              std::span<const double> w, std::span<complex_value> mantissas,
                              std::span<double> exponents, std::span<double> bounds) {
  count = std::min(count, roots.size() / 2);
  double m_re[block];
  double m_im[block];
  for (std::size_t first = 0; first < w.size(); first += block) {
    const std::size_t points = std::min(block, w.size() - first);
    plain_block(roots, count, w.subspan(first, points), m_re, m_im, exponents.data() + first,
                bounds.data() + first);
    for (std::size_t j = 0; j < points; ++j) {
      mantissas[first + j] = {m_re[j], m_im[j]};
    }
  }
}

void grid_root_products(std::span<const double> roots, std::size_t count, std::span<const double> w,
                        std::span<complex_value> mantissas, std::span<double> exponents) {
  count = std::min(count, roots.size() / 2);
  if (!all_finite(roots.first(2 * count))) {
    textbook_products(roots, count, w, mantissas, exponents);
    return;
  }
  const auto n = static_cast<int32_t>(w.size());
  double m_re[block];
  double m_im[block];
  double bounds[block];
  for (std::size_t first = 0; first < w.size(); first += block) {
    const std::size_t points = std::min(block, w.size() - first);
    plain_block(roots, count, w.subspan(first, points), m_re, m_im, exponents.data() + first,
                bounds);
    for (std::size_t j = 0; j < points; ++j) {
      if (bounds[j] <= root_product_tolerance) {
        mantissas[first + j] = {m_re[j], m_im[j]};
      } else {
        root_product_exact(roots, count, static_cast<int32_t>(first + j), n, mantissas[first + j],
                           exponents[first + j]);
      }
    }
  }
}
