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
  const bounded_root_product p =
      root_product_at_level(g.grid, roots, count, static_cast<int32_t>(i), 0);
  return {p.mantissa, p.exponent};
}

// |a 2^ea - b 2^eb| / |b 2^eb|.
double relative_difference(complex_value a, double ea, const exact_value &b) {
  const int shift = static_cast<int>(ea - b.exponent);
  const double re = std::ldexp(a.re, shift) - b.mantissa.re;
  const double im = std::ldexp(a.im, shift) - b.mantissa.im;
  return std::hypot(re, im) / std::hypot(b.mantissa.re, b.mantissa.im);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
// cos(fl(pi/2)) rounded: with 1 the nearest double pair to the unit of
// w = fl(pi/2), the middle point of every even grid.
constexpr double rounded_half_pi_re = 6.123233995736766e-17;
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

// Repeated roots among others, as a design's zeroes and poles give them:
// scaled and not, a root repeated after another one between, and a pair of
// conjugates, which share their real part and scale but not their factor.
std::vector<double> repeats_among_other_roots() {
  std::vector<double> roots;
  for (const std::vector<double> &part :
       {repeated_root(-1.0, 0.0, 2), repeated_root(0.5, 0.5, 2), repeated_root(0.5, -0.5, 1),
        repeated_root(3.0, 1.0, 2), repeated_root(-1.0, 0.0, 1), repeated_root(1e100, 0.0, 2),
        repeated_root(0.9, 0.1, 3)}) {
    roots.insert(roots.end(), part.begin(), part.end());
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

// The power of two s by which the products scale root re + j im, 2^-s:
// 0 below 1 in both parts, else the exponent of 1 + the larger part.
int root_shift(double re, double im) {
  const double larger = std::fmax(std::fabs(re), std::fabs(im));
  return larger < 1.0 ? 0 : std::ilogb(1.0 + larger);
}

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
    const double sigma = std::ldexp(1.0, -root_shift(re, im));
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

namespace {

// The first-order terms of the double-double pass's bound at point i:
// sqrt 2 sigma_k 2^-104 over the larger part of each scaled factor
// sigma_k (e^{jw} - r_k), each factor taken here from the fixed-point
// pass on its root alone.
double double_double_first_order_terms(const product_grid &g, const std::vector<double> &roots,
                                       std::size_t count, std::size_t i) {
  double sum = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double re = roots[2 * k];
    const double im = roots[2 * k + 1];
    const int shift = root_shift(re, im);
    const std::vector<double> root = {re, im};
    const bounded_root_product f =
        root_product_at_level(g.grid, root, 1, static_cast<int32_t>(i), 1);
    const double f_larger =
        std::ldexp(std::fmax(std::fabs(f.mantissa.re), std::fabs(f.mantissa.im)),
                   static_cast<int>(f.exponent) - shift);
    sum += std::sqrt(2.0) * std::ldexp(1.0, -shift) * 0x1p-104 / f_larger;
  }
  return sum;
}

} // namespace

// Past the plain pass: the double-double bound covers its error against
// the fixed-point product (whose own bound is a few u), and its
// first-order terms; the fixed-point bound vouches wherever the
// double-double one does not.
TEST_P(ExactProducts, DoubleDoubleBoundCoversItsErrorAndItsFirstOrderTerms) {
  const auto &c = GetParam();
  if (!all_finite(std::span(c.roots).first(2 * c.count))) {
    GTEST_SKIP() << "roots that are not finite take the textbook products";
  }
  product_grid g(c.n);
  for (std::size_t i = 0; i < g.size(); ++i) {
    SCOPED_TRACE(i);
    const auto at = static_cast<int32_t>(i);
    const bounded_root_product dd = root_product_at_level(g.grid, c.roots, c.count, at, 0);
    const bounded_root_product fixed = root_product_at_level(g.grid, c.roots, c.count, at, 1);
    if (fixed.mantissa.re == 0.0 && fixed.mantissa.im == 0.0) {
      EXPECT_EQ(fixed.bound, 0.0);
      continue;
    }
    EXPECT_LE(fixed.bound, acceptance_tolerance);
    if (std::isfinite(dd.bound)) {
      EXPECT_LE(relative_difference(dd.mantissa, dd.exponent, {fixed.mantissa, fixed.exponent}),
                dd.bound + fixed.bound);
    }
    // Where the bound is small the pass's factors are those of the exact
    // unit to within it, and so are the larger parts it divides by.
    if (dd.bound <= 100.0 * acceptance_tolerance) {
      EXPECT_GE(dd.bound, (1.0 - 1e-8) * double_double_first_order_terms(g, c.roots, c.count, i));
    }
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
      {"repeats_among_other_roots", repeats_among_other_roots(), 13, 1000},
      // Scaled once for all blocks, in two runs: the first root of the
      // second run repeats the last of the first, and forms its factor anew.
      {"forty_roots_at_minus_one", repeated_root(-1.0, 0.0, 40), 40, 512},
      // The rounded unit of w = fl(pi/2), point 256 of 512, twice with its
      // conjugate: 2.4e-33 from the unit, far inside the double-double
      // unit's own error bound.
      {"rounded_unit_of_half_pi", conjugate(repeated_root(rounded_half_pi_re, 1.0, 2)), 3, 512},
  };
  // The rounded units of grid points as roots, some 1e-17 from the units:
  // points that the double-double pass keeps with a bound well above its
  // rounding, and where the closest found to a unit but the middle point's
  // lies, 1.2e-20 at point 1247 of 2545.
  for (const int32_t n : {512, 2545}) {
    const product_grid g(n);
    std::vector<double> rounded_units;
    for (const int32_t i : {1, 37, 100, 171, 300, 411, 500, 1247}) {
      if (i < n) {
        rounded_units.push_back(g.grid.cosines[i]);
        rounded_units.push_back(g.grid.sines[i]);
      }
    }
    cases.push_back({"rounded_units_of_points_of_" + std::to_string(n), rounded_units,
                     rounded_units.size() / 2, n});
  }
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

// The rounded unit of w = fl(pi/2) as a root of multiplicity k, at the
// middle point of even grids: its factor e^{jw} - r is 2.4e-33, where the
// double-double unit is vouched for only to 2^-104 a part, so the point
// goes to the fixed-point unit, whose product is held to the factor from
// mpmath at 400 bits raised to the k-th power.
struct rounded_unit_case {
  int32_t n;
  std::size_t multiplicity;
};

class RoundedUnitRoot : public ::testing::TestWithParam<rounded_unit_case> {};

TEST_P(RoundedUnitRoot, MiddlePointTakesTheFixedPointUnitAndIsExact) {
  const auto [n, k] = GetParam();
  product_grid g(n);
  const std::vector<double> roots = repeated_root(rounded_half_pi_re, 1.0, k);
  const auto middle = static_cast<std::size_t>(n / 2);
  const products final = final_products(g, roots, k);
  const bounded_root_product dd =
      root_product_at_level(g.grid, roots, k, static_cast<int32_t>(middle), 0);
  const bounded_root_product fixed =
      root_product_at_level(g.grid, roots, k, static_cast<int32_t>(middle), 1);
  EXPECT_GT(dd.bound, acceptance_tolerance);
  EXPECT_LE(fixed.bound, acceptance_tolerance);
  EXPECT_TRUE(same_value(final.mantissas[middle].re, fixed.mantissa.re));
  EXPECT_TRUE(same_value(final.mantissas[middle].im, fixed.mantissa.im));
  EXPECT_EQ(final.exponents[middle], fixed.exponent);
  // e^{jw} - r = (-1.4973849048591698156e-33, -1.8746997283273219933e-33),
  // here times 2^108 so that its powers stay in range.
  complex_value power{1.0, 0.0};
  const complex_value factor{std::ldexp(-1.4973849048591698156e-33, 108),
                             std::ldexp(-1.8746997283273219933e-33, 108)};
  for (std::size_t j = 0; j < k; ++j) {
    power = {power.re * factor.re - power.im * factor.im,
             power.re * factor.im + power.im * factor.re};
  }
  EXPECT_LE(relative_difference(final.mantissas[middle], final.exponents[middle],
                                {power, -108.0 * static_cast<double>(k)}),
            1e-15 * static_cast<double>(k));
}

INSTANTIATE_TEST_SUITE_P(Grids, RoundedUnitRoot,
                         ::testing::Values(rounded_unit_case{512, 1}, rounded_unit_case{512, 8},
                                           rounded_unit_case{32766, 2},
                                           rounded_unit_case{4096, 5}));
