// The root products: where the plain pass keeps a point its value is the
// textbook product bit for bit (roots that are not finite give the
// textbook products everywhere); the bound that the plain pass claims
// covers its true error against the double-double product at every point;
// every value lies within the tolerance of that product, huge, tiny and
// nearly unit roots included; the bound covers its first-order terms
// whether a root is tracked point by point or bounded for the whole
// circle; and every entry of the kernel table gives the portable bits.
#include "reference_response.h"
#include "response/grid.h"
#include "response/grid_kernels.h"
#include "response/root_products.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

bool same_value(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof(double)) == 0;
}

// A grid of n points in storage of its own.
struct product_grid {
  std::vector<double> storage;
  root_product_grid grid;
  explicit product_grid(int32_t n)
      : storage(root_product_grid_size(n)), grid(root_product_grid_build(n, storage)) {}
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(grid.n); }
};

struct products {
  std::vector<complex_value> mantissas;
  std::vector<double> exponents;
  std::vector<double> bounds;
};

products plain_products(const product_grid &g, const std::vector<double> &roots,
                        std::size_t count) {
  products p{std::vector<complex_value>(g.size()), std::vector<double>(g.size()),
             std::vector<double>(g.size())};
  grid_root_products_plain(g.grid, roots, count, p.mantissas, p.exponents, p.bounds);
  return p;
}

products final_products(product_grid &g, const std::vector<double> &roots, std::size_t count) {
  products p{std::vector<complex_value>(g.size()), std::vector<double>(g.size()), {}};
  grid_root_products(g.grid, roots, count, p.mantissas, p.exponents);
  return p;
}

struct exact_value {
  complex_value mantissa;
  double exponent;
};

exact_value exact_at(product_grid &g, const std::vector<double> &roots, std::size_t count,
                     std::size_t i) {
  exact_value v{};
  root_product_exact(g.grid, roots, count, static_cast<int32_t>(i), v.mantissa, v.exponent);
  return v;
}

// |a 2^ea - b 2^eb| / |b 2^eb|.
double relative_difference(complex_value a, double ea, const exact_value &b) {
  const int shift = static_cast<int>(ea - b.exponent);
  const double re = std::ldexp(a.re, shift) - b.mantissa.re;
  const double im = std::ldexp(a.im, shift) - b.mantissa.im;
  return std::hypot(re, im) / std::hypot(b.mantissa.re, b.mantissa.im);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

struct roots_case {
  std::string name;
  std::vector<double> roots;
  std::size_t count;
  int32_t n;
};

std::string case_name(const ::testing::TestParamInfo<roots_case> &info) { return info.param.name; }

class TextbookProducts : public ::testing::TestWithParam<roots_case> {};

// n roots at radius r, spread evenly over the circle from angle first.
std::vector<double> ring(std::size_t n, double r, double first) {
  std::vector<double> roots;
  for (std::size_t k = 0; k < n; ++k) {
    const double angle =
        first + 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    roots.push_back(r * std::cos(angle));
    roots.push_back(r * std::sin(angle));
  }
  return roots;
}

// count copies of the root re + j im.
std::vector<double> repeated_root(double re, double im, std::size_t count) {
  std::vector<double> roots;
  for (std::size_t k = 0; k < count; ++k) {
    roots.push_back(re);
    roots.push_back(im);
  }
  return roots;
}

// Twenty roots at -1, then twenty on a ring inside the circle, as a
// low-pass filter's zeroes and poles: roots tracked point by point and
// roots bounded once, in one product.
std::vector<double> roots_on_and_inside_the_circle() {
  std::vector<double> roots = repeated_root(-1.0, 0.0, 20);
  const std::vector<double> poles = ring(20, 0.95, 0.05);
  roots.insert(roots.end(), poles.begin(), poles.end());
  return roots;
}

// One root at radius 1 - distance on the direction of grid point i of n,
// turned by offset steps of the grid.
std::vector<double> near_unit_root(double distance, int32_t i, int32_t n, double offset) {
  const double angle =
      std::numbers::pi * (static_cast<double>(i) + offset) / static_cast<double>(n);
  return {(1.0 - distance) * std::cos(angle), (1.0 - distance) * std::sin(angle)};
}

} // namespace

TEST_P(TextbookProducts, WhereThePlainPassKeepsAPoint) {
  const auto &c = GetParam();
  std::vector<double> w(static_cast<std::size_t>(c.n));
  radian_frequency_grid(c.n, w);
  product_grid g(c.n);
  const products p = final_products(g, c.roots, c.count);
  std::vector<complex_value> literal(w.size(), {99.0, 99.0});
  evaluate_root_product(c.roots, c.count, w, literal);
  for (std::size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(i);
    const int e = static_cast<int>(p.exponents[i]);
    EXPECT_TRUE(same_value(std::ldexp(p.mantissas[i].re, e), literal[i].re))
        << p.mantissas[i].re << " * 2^" << e << " vs " << literal[i].re;
    EXPECT_TRUE(same_value(std::ldexp(p.mantissas[i].im, e), literal[i].im))
        << p.mantissas[i].im << " * 2^" << e << " vs " << literal[i].im;
  }
}

// Roots whose factors are never small, and roots that are not finite: the
// textbook product at every point.
INSTANTIATE_TEST_SUITE_P(
    Roots, TextbookProducts,
    ::testing::Values(
        roots_case{"none", {}, 0, 9}, roots_case{"conjugate_pair", {0.5, 0.5, 0.5, -0.5}, 2, 777},
        roots_case{"zeros_at_minus_one", {-1.0, 0.0, -1.0, 0.0, -1.0, 0.0}, 3, 1000},
        roots_case{"count_beyond_stored", {0.9, 0.1}, 5, 300},
        roots_case{"fewer_than_stored", {0.9, 0.1, 0.2, 0.3}, 1, 16},
        roots_case{"infinite_root", {infinity, 0.0, 0.5, 0.0}, 2, 40},
        roots_case{"nan_root", {not_a_number, 1.0}, 1, 33},
        roots_case{"infinite_root_after_huge", {1e300, 0.0, 1e300, 0.0, -infinity, 0.0}, 3, 12}),
    case_name);

class ExactProducts : public ::testing::TestWithParam<roots_case> {};

TEST_P(ExactProducts, PlainBoundCoversItsTrueError) {
  const auto &c = GetParam();
  product_grid g(c.n);
  const products plain = plain_products(g, c.roots, c.count);
  for (std::size_t i = 0; i < g.size(); ++i) {
    const double error = relative_difference(plain.mantissas[i], plain.exponents[i],
                                             exact_at(g, c.roots, c.count, i));
    // A bound that is not finite claims nothing and is never kept.
    if (std::isfinite(plain.bounds[i])) {
      EXPECT_LE(error, plain.bounds[i]) << "point " << i;
    }
  }
}

namespace {

// The first-order terms of the bound, sum_k a_k / max(|Re f_k|, |Im f_k|)
// over the plain factors of point i, recomputed here root by root, and the
// rounding of the n complex products, n (1 + sqrt(5)) u: what the bound
// must cover whether it tracks a root point by point or bounds it once for
// the whole circle.
double first_order_terms(const root_product_grid &grid, const std::vector<double> &roots,
                         std::size_t count, std::size_t i) {
  double sum = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double re = roots[2 * k];
    const double im = roots[2 * k + 1];
    const double larger = std::fmax(std::fabs(re), std::fabs(im));
    const double sigma = larger < 1.0 ? 1.0 : std::ldexp(1.0, -std::ilogb(1.0 + larger));
    const double f_re = grid.cosines[i] * sigma + -re * sigma;
    const double f_im = grid.sines[i] * sigma + -im * sigma;
    const double error = plain_unit_error * 0x1p-53 * sigma + 0x1p-1073;
    sum += error / std::fmax(std::fabs(f_re), std::fabs(f_im));
  }
  return sum + static_cast<double>(count) * (1.0 + std::sqrt(5.0)) * 0x1p-53;
}

} // namespace

TEST_P(ExactProducts, PlainBoundCoversItsFirstOrderTerms) {
  const auto &c = GetParam();
  product_grid g(c.n);
  const products plain = plain_products(g, c.roots, c.count);
  for (std::size_t i = 0; i < g.size(); ++i) {
    EXPECT_GE(plain.bounds[i], first_order_terms(g.grid, c.roots, c.count, i)) << "point " << i;
  }
}

TEST_P(ExactProducts, EveryPointWithinTheToleranceOfTheDoubleDoubleProduct) {
  const auto &c = GetParam();
  product_grid g(c.n);
  const products p = final_products(g, c.roots, c.count);
  for (std::size_t i = 0; i < g.size(); ++i) {
    const exact_value exact = exact_at(g, c.roots, c.count, i);
    const double larger = std::fmax(std::fabs(p.mantissas[i].re), std::fabs(p.mantissas[i].im));
    if (exact.mantissa.re == 0.0 && exact.mantissa.im == 0.0) {
      // A factor that is exactly 0: the product is 0, with no mantissa to
      // normalise.
      EXPECT_EQ(larger, 0.0) << "point " << i;
      continue;
    }
    EXPECT_LE(relative_difference(p.mantissas[i], p.exponents[i], exact), acceptance_tolerance)
        << "point " << i;
    EXPECT_GE(larger, 0.5) << "point " << i;
    EXPECT_LT(larger, 1.0) << "point " << i;
  }
}

TEST_P(ExactProducts, EveryEntryGivesThePortableBits) {
  if (grid_kernel_table().size() == 1) {
    GTEST_SKIP() << "this processor runs the portable entry alone: no other entry to compare";
  }
  const auto &c = GetParam();
  grid_kernels_force_portable(true);
  const product_grid portable_grid(c.n);
  const products portable = plain_products(portable_grid, c.roots, c.count);
  for (const grid_kernels &entry : grid_kernel_table().subspan(1)) {
    SCOPED_TRACE(entry.name);
    grid_kernels_force(&entry);
    const product_grid g(c.n);
    const products here = plain_products(g, c.roots, c.count);
    for (std::size_t i = 0; i < g.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(same_value(portable.mantissas[i].re, here.mantissas[i].re));
      EXPECT_TRUE(same_value(portable.mantissas[i].im, here.mantissas[i].im));
      EXPECT_TRUE(same_value(portable.exponents[i], here.exponents[i]));
      EXPECT_TRUE(same_value(portable.bounds[i], here.bounds[i]));
    }
  }
  grid_kernels_force(nullptr);
}

namespace {

std::vector<double> conjugate(std::vector<double> root) {
  root.push_back(root[0]);
  root.push_back(-root[1]);
  return root;
}

std::vector<roots_case> exact_cases() {
  std::vector<roots_case> cases = {
      {"ring_of_twenty_poles", ring(20, 0.95, 0.1), 20, 512},
      {"seventy_roots_across_renormalisations", ring(70, 0.9, 0.05), 70, 300},
      {"huge_pair", {1e80, 0.0, -1e80, 0.0}, 2, 64},
      {"largest_finite", {std::numeric_limits<double>::max(), -1.0, 0.0, 1e308}, 2, 50},
      {"tiny_and_subnormal", {1e-300, 1e-300, 4.9e-324, 0.0, -2e-310, 5e-324}, 3, 50},
      {"huge_and_tiny_mixed", {1e200, 1e-200, 1e-200, 1e200, 0.25, -0.5, -3e150, 2e150}, 4, 100},
      {"forty_huge_roots", ring(40, 1e100, 0.3), 40, 64},
      {"forty_tiny_roots", ring(40, 1e-100, 0.3), 40, 64},
      {"zero_on_the_grid_at_one", {1.0, 0.0, 0.5, 0.5}, 2, 16},
      {"double_zero_at_minus_one", {-1.0, 0.0, -1.0, 0.0}, 2, 32767},
      {"roots_on_and_inside_the_circle", roots_on_and_inside_the_circle(), 40, 4096},
      // More roots than are scaled once for all blocks: at radius 0.99 those
      // near the diagonals are tracked and those near the axes are not.
      {"two_hundred_roots_beyond_the_prepared", ring(200, 0.99, 0.2), 200, 256},
      {"hundred_fifty_roots_at_minus_one", repeated_root(-1.0, 0.0, 150), 150, 256},
  };
  // Radius 1 - 10^-k on grid point 100 of 512 and half a step off it: from
  // roots bounded once for the whole circle (k = 3), past those at the edge
  // of that bound (k = 4), to roots that bring points into the
  // double-double pass.
  for (int k = 3; k <= 12; ++k) {
    const double distance = std::pow(10.0, -k);
    auto on = near_unit_root(distance, 100, 512, 0.0);
    auto off = near_unit_root(distance, 100, 512, 0.5);
    cases.push_back({"radius_1_minus_1e" + std::to_string(k) + "_on_point", conjugate(on), 2, 512});
    cases.push_back(
        {"radius_1_minus_1e" + std::to_string(k) + "_off_point", conjugate(off), 2, 512});
  }
  // One root bounded once for the whole circle, where that bound is at its
  // tightest: on the diagonal, where the factor's larger part is |f| / sqrt 2.
  cases.push_back(
      {"radius_1_minus_1e3_on_the_diagonal", near_unit_root(1e-3, 128, 512, 0.0), 1, 512});
  return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Roots, ExactProducts, ::testing::ValuesIn(exact_cases()), case_name);

// Roots placed so that each grid point's one small factor, a real distance
// from the rounded unit, brings the plain bound within a factor of two of
// the tolerance on either side: the points that a bound too small would
// keep.
class NearThreshold : public ::testing::TestWithParam<double> {};

TEST_P(NearThreshold, BoundCoversTheErrorAndKeptPointsAreWithinTolerance) {
  product_grid g(512);
  const double distance = GetParam() * plain_unit_error * 0x1p-53 / acceptance_tolerance;
  // One root beside every fourth point from pi/6 to pi/3, where both parts
  // of the unit lie between 0.5 and 1 and so can err by up to u/2 each.
  std::vector<std::size_t> points;
  std::vector<double> roots;
  for (std::size_t i = 86; i <= 170; i += 4) {
    points.push_back(i);
    roots.push_back(g.grid.cosines[i] - distance);
    roots.push_back(g.grid.sines[i]);
  }
  const std::size_t count = roots.size() / 2;
  const products plain = plain_products(g, roots, count);
  const products final = final_products(g, roots, count);
  for (const std::size_t i : points) {
    SCOPED_TRACE(i);
    const exact_value exact = exact_at(g, roots, count, i);
    EXPECT_LE(relative_difference(plain.mantissas[i], plain.exponents[i], exact), plain.bounds[i]);
    EXPECT_LE(relative_difference(final.mantissas[i], final.exponents[i], exact),
              acceptance_tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, NearThreshold, ::testing::Values(0.5, 0.9, 1.0, 1.1, 2.0));
