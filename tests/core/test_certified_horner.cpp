// The last stages of the grid evaluation: the fixed-point arithmetic
// against exact and longer results, the fixed-point units against 113-bit
// cos and sin, the values at the deep zeroes of comb powers (K-fold zeroes
// within 1e-16 of grid points) against their closed forms, and the bounds
// of the double-double stage and of each fixed-point level against the
// true error, measured on the longest level; and points whose bound at the
// double-double stage or at the 256- or 512-bit level lies just above or
// below the acceptance threshold, where the evaluation must stop or go on.
#include "comb_power.h"
#include "quad_reference.h"
#include "response/certified_horner.h"
#include "response/fixed_point.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/unit_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// a of 5 limbs as the same value in 9.
fixed_number<9> widened(const fixed_number<5> &a) {
  fixed_number<9> w{};
  for (int k = 0; k < 5; ++k) {
    w.limb[static_cast<std::size_t>(k + 4)] = a.limb[static_cast<std::size_t>(k)];
  }
  return w;
}

template <int limbs> fixed_number<limbs> from(double v) {
  bool exact = true;
  return fixed_from_double<limbs>(v, exact);
}

// 2^-F of the narrow format as a 9-limb value.
fixed_number<9> narrow_ulp() {
  fixed_number<9> u{};
  u.limb[4] = 1;
  return u;
}

bool less_equal(const fixed_number<9> &a, const fixed_number<9> &b) {
  return !fixed_is_negative(fixed_sub(b, a));
}

} // namespace

TEST(FixedPoint, DoublesConvertExactlyWhereTheGridHoldsThem) {
  for (const double v :
       {1.0, -1.5, 0x1p-200, -0x1.fffffffffffffp-1, 3.0e-300, 0x1p-1074, -0x1.23456789abcdep+40}) {
    bool exact = false;
    const fixed_number<19> a = fixed_from_double<19>(v, exact);
    EXPECT_TRUE(exact) << v;
    EXPECT_EQ(fixed_to_double(a), v) << v;
  }
  bool exact = true;
  EXPECT_TRUE(fixed_is_zero(fixed_from_double<5>(0x1p-300, exact)));
  EXPECT_FALSE(exact);
  const fixed_number<5> cut = fixed_from_double<5>(1.0 + 0x1p-52 + 0x1p-255, exact);
  EXPECT_TRUE(exact);
  EXPECT_FALSE(fixed_from_double<5>(0x1.8p-256, exact).limb[0] != 1 || exact);
  EXPECT_EQ(fixed_to_double(cut), 1.0 + 0x1p-52);
}

TEST(FixedPoint, ConversionToDoubleRoundsOnceWithTheRestAsSticky) {
  // 1 + 2^-53 is a tie, to even; anything below the window breaks it.
  const fixed_number<5> tie = fixed_add(from<5>(1.0), from<5>(0x1p-53));
  EXPECT_EQ(fixed_to_double(tie), 1.0);
  EXPECT_EQ(fixed_to_double(fixed_add(tie, from<5>(0x1p-250))), 1.0 + 0x1p-52);
  EXPECT_EQ(fixed_to_double(fixed_sub(tie, from<5>(0x1p-250))), 1.0);
  EXPECT_EQ(fixed_to_double(fixed_neg(fixed_add(tie, from<5>(0x1p-250)))), -(1.0 + 0x1p-52));
  // A value near the bottom of the grid.
  EXPECT_EQ(fixed_to_double(from<5>(0x1.5p-250)), 0x1.5p-250);
}

TEST(FixedPoint, ProductsAreExactOnAWideGridAndTruncatedOnANarrowOne) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  for (int trial = 0; trial < 2000; ++trial) {
    const double a = value(random);
    const double b = value(random) * 0x1p-30;
    // 106 bits of exact product, as two doubles.
    const quad exact = quad{a} * b;
    const auto hi = static_cast<double>(exact);
    const auto lo = static_cast<double>(exact - hi);
    const fixed_number<19> wide = fixed_mul(from<19>(a), from<19>(b));
    ASSERT_TRUE(fixed_is_zero(fixed_sub(wide, fixed_add(from<19>(hi), from<19>(lo)))));
    // Narrow factors with bits down to their last limb: the product is the
    // wide one truncated toward zero.
    const fixed_number<5> x = fixed_add(from<5>(a), from<5>(b * 0x1p-200));
    const fixed_number<5> y = fixed_sub(from<5>(b), from<5>(a * 0x1p-220));
    const fixed_number<9> product = widened(fixed_mul(x, y));
    const fixed_number<9> full = fixed_mul(widened(x), widened(y));
    const fixed_number<9> gap = fixed_sub(fixed_abs(full), fixed_abs(product));
    ASSERT_FALSE(fixed_is_negative(gap));
    ASSERT_TRUE(less_equal(gap, narrow_ulp()));
  }
}

namespace {

// |a| |b| truncated to the format, every column of the product taken: the
// definition that fixed_mul must meet bit for bit.
template <int limbs>
fixed_number<limbs> schoolbook_product(const fixed_number<limbs> &a, const fixed_number<limbs> &b) {
  const fixed_number<limbs> x = fixed_abs(a);
  const fixed_number<limbs> y = fixed_abs(b);
  std::vector<fixed_wide> columns(2 * limbs + 1, 0);
  for (int i = 0; i < limbs; ++i) {
    for (int j = 0; j < limbs; ++j) {
      const fixed_wide t = fixed_wide{x.limb[i]} * y.limb[j];
      columns[static_cast<std::size_t>(i + j)] += static_cast<std::uint64_t>(t);
      columns[static_cast<std::size_t>(i + j + 1)] += static_cast<std::uint64_t>(t >> 64);
    }
  }
  for (std::size_t k = 0; k + 1 < columns.size(); ++k) {
    columns[k + 1] += columns[k] >> 64;
    columns[k] = static_cast<std::uint64_t>(columns[k]);
  }
  fixed_number<limbs> p{};
  for (int k = 0; k < limbs; ++k) {
    p.limb[k] = static_cast<std::uint64_t>(columns[static_cast<std::size_t>(k + limbs - 1)]);
  }
  return fixed_is_negative(a) != fixed_is_negative(b) ? fixed_neg(p) : p;
}

// Factors with every limb in use and a whole part below 2^20, some with
// long runs of ones in the fraction: with every fraction limb all ones the
// columns that fixed_mul may leave out carry into its last limb.
template <int limbs> void expect_products_match_schoolbook() {
  std::mt19937_64 random(static_cast<std::uint64_t>(limbs));
  auto factor = [&](int kind) {
    fixed_number<limbs> f{};
    for (int k = 0; k + 1 < limbs; ++k) {
      f.limb[k] = kind == 0 ? random() : ~std::uint64_t{0} - (kind == 1 ? 0 : random() % 4);
    }
    f.limb[limbs - 1] = random() % (1 << 20);
    return random() % 2 == 0 ? f : fixed_neg(f);
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const fixed_number<limbs> a = factor(trial % 3);
    const fixed_number<limbs> b = factor((trial / 3) % 3);
    const fixed_number<limbs> ours = fixed_mul(a, b);
    const fixed_number<limbs> expected = schoolbook_product(a, b);
    ASSERT_EQ(ours.limb, expected.limb) << "trial " << trial;
  }
}

} // namespace

// Complex products (three truncated products, Gauss's form) and squares
// (two) of 5-limb values with bits down to their last limb, against the
// exact products formed on 9 limbs: each part of a product within two
// ulps of the narrow grid, and of a square the real part within one and
// the imaginary part (twice a truncated product) within two, as the
// fixed-point stage's analysis counts them.
TEST(FixedPoint, ComplexProductsAndSquaresStayWithinTheirUlps) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  const auto narrow = [&] {
    return fixed_add(from<5>(value(random)), from<5>(value(random) * 0x1p-200));
  };
  const auto within = [](const fixed_number<5> &got, const fixed_number<9> &exact, int ulps) {
    fixed_number<9> bound{};
    bound.limb[4] = static_cast<std::uint64_t>(ulps);
    return less_equal(fixed_abs(fixed_sub(widened(got), exact)), bound);
  };
  for (int trial = 0; trial < 2000; ++trial) {
    const fixed_complex<5> x{narrow(), narrow()};
    const fixed_complex<5> y{narrow(), narrow()};
    const fixed_complex<9> wx{widened(x.re), widened(x.im)};
    const fixed_complex<9> wy{widened(y.re), widened(y.im)};
    const fixed_complex<5> product = fixed_complex_mul(x, y);
    ASSERT_TRUE(within(product.re, fixed_sub(fixed_mul(wx.re, wy.re), fixed_mul(wx.im, wy.im)), 2))
        << trial;
    ASSERT_TRUE(within(product.im, fixed_add(fixed_mul(wx.re, wy.im), fixed_mul(wx.im, wy.re)), 2))
        << trial;
    const fixed_complex<5> square = fixed_complex_square(x);
    ASSERT_TRUE(within(square.re, fixed_sub(fixed_mul(wx.re, wx.re), fixed_mul(wx.im, wx.im)), 1))
        << trial;
    const fixed_number<9> cross = fixed_mul(wx.re, wx.im);
    ASSERT_TRUE(within(square.im, fixed_add(cross, cross), 2)) << trial;
  }
}

TEST(FixedPoint, ProductsOfFullFactorsEqualTheWholeSchoolbookProduct) {
  expect_products_match_schoolbook<5>();
  expect_products_match_schoolbook<9>();
  expect_products_match_schoolbook<19>();
}

TEST(FixedPoint, DivisionByAWholeNumberTruncates) {
  const fixed_number<5> third = fixed_div_whole(from<5>(1.0), 3);
  const fixed_number<5> back = fixed_add(fixed_add(third, third), third);
  // 1 - 3 * floor(2^256 / 3) 2^-256 = 2^-256.
  EXPECT_TRUE(fixed_is_zero(fixed_sub(fixed_sub(from<5>(1.0), back), from<5>(0x1p-256))));
}

// The unit of each level, as the value of P = z^-1, is e^{-jw} correctly
// rounded, and its bound vouches for it.
TEST(CertifiedUnits, AreTheExactUnitRoundedAtEveryLevel) {
  const std::vector<double> c = {0.0, 1.0};
  for (const int32_t n : {7, 512, 777, 32767}) {
    for (const int32_t i : {0, 1, n / 3, n / 2, n - 1}) {
      const quad w = grid_radian_frequency(i, n);
      for (int level = 0; level < certified_levels; ++level) {
        const certified_value v = certified_evaluate(c, i, n, 2.0, level);
        EXPECT_EQ(v.value.re, static_cast<double>(cosq(w))) << n << " " << i << " " << level;
        EXPECT_EQ(v.value.im, static_cast<double>(-sinq(w))) << n << " " << i << " " << level;
        EXPECT_TRUE(certified_vouches(v));
      }
    }
  }
}

namespace {

// (1 - e^{-j theta})^K in 113 bits from 1 - e^{-j theta} = 2 s (s + j c),
// s + j c = sin(theta / 2) + j cos(theta / 2), which keeps the zero's depth.
quad_complex comb_power_value(int m, int k, quad w) {
  const quad half = m * w / 2;
  const quad s = sinq(half);
  const quad_complex f{2 * s * s, 2 * s * cosq(half)};
  quad_complex r{1, 0};
  for (int j = 0; j < k; ++j) {
    r = {r.re * f.re - r.im * f.im, r.re * f.im + r.im * f.re};
  }
  return r;
}

struct CombCase {
  int m;
  int k;
  int32_t n;
};

void PrintTo(const CombCase &c, std::ostream *os) {
  *os << "(1-z^-" << c.m << ")^" << c.k << " N=" << c.n;
}

class DeepZeroes : public ::testing::TestWithParam<CombCase> {};

} // namespace

// Where i / (2N) = l / M the grid point lies within 1e-16 of a K-fold zero
// (fl(2 pi) differs from 2 pi): the value is some (l 2.4e-16)^K, and every
// such point must come back within 1e-10 in modulus and argument.
TEST_P(DeepZeroes, ComeBackExact) {
  const CombCase c = GetParam();
  const std::vector<double> b = comb_power(c.m, c.k);
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(c.n, b.size()));
  std::vector<complex_value> values(static_cast<std::size_t>(c.n));
  const int32_t exponent = grid_evaluate(b, workspace, values);
  int deep = 0;
  for (int32_t i = 1; i < c.n; ++i) {
    if ((int64_t{i} * c.m) % (2 * int64_t{c.n}) != 0) {
      continue;
    }
    const quad_complex exact = comb_power_value(c.m, c.k, grid_radian_frequency(i, c.n));
    const complex_value v = values[static_cast<std::size_t>(i)];
    const quad re = ldexpq(v.re, exponent);
    const quad im = ldexpq(v.im, exponent);
    const quad size = sqrtq(exact.re * exact.re + exact.im * exact.im);
    ASSERT_LT(size, 1e-30) << "point " << i << " is not deep";
    const quad error = sqrtq((re - exact.re) * (re - exact.re) + (im - exact.im) * (im - exact.im));
    EXPECT_LE(static_cast<double>(error / size), 1e-10) << "point " << i;
    ++deep;
  }
  EXPECT_GT(deep, 0);
}

INSTANTIATE_TEST_SUITE_P(Combs, DeepZeroes,
                         ::testing::Values(CombCase{8, 2, 12}, CombCase{8, 3, 512},
                                           CombCase{8, 4, 512}, CombCase{3, 2, 12},
                                           CombCase{16, 6, 1024}, CombCase{64, 6, 512},
                                           CombCase{64, 8, 512}, CombCase{3, 8, 777}),
                         [](const ::testing::TestParamInfo<CombCase> &info) {
                           return "m" + std::to_string(info.param.m) + "_k" +
                                  std::to_string(info.param.k) + "_n" +
                                  std::to_string(info.param.n);
                         });

namespace {

// The plain running sums and the double-double values of every point, as
// the stages form them.
struct dd_points {
  std::vector<double> running;
  std::vector<complex_value> values;
};

dd_points double_double_stage(const std::vector<double> &c, int32_t n) {
  std::vector<double> storage(unit_tables_size(n));
  const unit_tables tables = unit_tables_build(n, storage);
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  std::vector<double> re(padded), im(padded);
  for (int32_t first = 0; first < n; first += plain_units_block) {
    plain_units_of_range(tables, first, std::min(plain_units_block, n - first), re.data() + first,
                         im.data() + first);
  }
  dd_points p{std::vector<double>(padded), std::vector<complex_value>(padded)};
  std::vector<std::uint8_t> marks(padded);
  const auto nc = static_cast<int32_t>(c.size());
  grid_kernels_chosen().plain_horner(c.data(), nc, re.data(), im.data(),
                                     static_cast<int32_t>(padded), p.values.data(),
                                     p.running.data(), marks.data(), 1);
  std::vector<int32_t> points(padded);
  for (std::size_t i = 0; i < padded; ++i) {
    points[i] = static_cast<int32_t>(std::min<std::size_t>(i, static_cast<std::size_t>(n - 1)));
  }
  std::vector<double> parts(4 * padded);
  const unit_value_parts units{parts.data(), parts.data() + padded, parts.data() + 2 * padded,
                               parts.data() + 3 * padded};
  unit_values_at(tables, points, units);
  std::vector<double> dd_re(padded), dd_im(padded);
  grid_kernels_chosen().dd_horner(c.data(), nc, units, points.data(), static_cast<int32_t>(padded),
                                  dd_re.data(), dd_im.data());
  for (std::size_t i = 0; i < padded; ++i) {
    p.values[i] = {dd_re[i], dd_im[i]};
  }
  return p;
}

// The error of v against the longest level's value r (whose own error is
// far below any bound here), in 113 bits.
quad error_against(const complex_value &v, const complex_value &r) {
  const quad dr = quad{v.re} - r.re;
  const quad di = quad{v.im} - r.im;
  return sqrtq(dr * dr + di * di);
}

struct BoundCase {
  std::string name;
  std::vector<double> c; // scaled: largest magnitude in [1, 2)
  int32_t n;
};

void PrintTo(const BoundCase &c, std::ostream *os) { *os << c.name; }

class CertifiedBounds : public ::testing::TestWithParam<BoundCase> {};

} // namespace

// At every point: the double-double bound and the bounds of the two
// shorter levels are at least their true errors, measured against the
// longest level where its bound vouches.
TEST_P(CertifiedBounds, AreAtLeastTheTrueError) {
  const BoundCase &c = GetParam();
  const dd_points dd = double_double_stage(c.c, c.n);
  double worst[3] = {0.0, 0.0, 0.0};
  for (int32_t i = 1; i < c.n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const certified_value reference = certified_evaluate(c.c, i, c.n, dd.running[at], 2);
    ASSERT_TRUE(certified_vouches(reference)) << "point " << i;
    const quad dd_error = error_against(dd.values[at], reference.value);
    const double dd_bound = double_double_error_bound(dd.running[at], dd.values[at]);
    ASSERT_LE(dd_error, dd_bound) << "point " << i;
    worst[0] = std::max(worst[0], static_cast<double>(dd_error / dd_bound));
    for (int level = 0; level < 2; ++level) {
      const certified_value v = certified_evaluate(c.c, i, c.n, dd.running[at], level);
      const quad bound = ldexpq(v.ulps, -v.fraction_bits) + v.rounding;
      const quad error = error_against(v.value, reference.value);
      ASSERT_LE(error, bound) << "point " << i << " level " << level;
      worst[level + 1] = std::max(worst[level + 1], static_cast<double>(error / bound));
    }
  }
  std::printf("worst error / bound: double-double %.3g, 256 bits %.3g, 512 bits %.3g\n", worst[0],
              worst[1], worst[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, CertifiedBounds,
    ::testing::Values(BoundCase{"cic_8_3", scaled(comb_power(8, 3)), 512},
                      BoundCase{"comb_64_6", scaled(comb_power(64, 6)), 256},
                      BoundCase{"test_denominator", scaled(test_denominator()), 512},
                      BoundCase{"random_taps", scaled(random_coefficients(100, 3)), 300},
                      BoundCase{"zero_near_one", scaled({1.0, -(1.0 - 0x1p-40)}), 4096}),
    [](const ::testing::TestParamInfo<BoundCase> &info) { return info.param.name; });

namespace {

// A point whose bound at one stage lies next to the acceptance threshold,
// with the stated range of bound / (acceptance_tolerance |v|) - 1 there.
struct ThresholdCase {
  std::string name;
  std::vector<double> c; // scaled
  int32_t n;
  int32_t point;
  int stage; // -1 for the double-double stage, else the fixed-point level
  double least_gap;
  double most_gap;
};

void PrintTo(const ThresholdCase &c, std::ostream *os) { *os << c.name; }

class NearTheThresholds : public ::testing::TestWithParam<ThresholdCase> {};

bool same_bits(const complex_value &a, const complex_value &b) {
  return std::bit_cast<std::uint64_t>(a.re) == std::bit_cast<std::uint64_t>(b.re) &&
         std::bit_cast<std::uint64_t>(a.im) == std::bit_cast<std::uint64_t>(b.im);
}

// Point 518 of the grid of 777, where w lies within 1e-16 of 2 pi / 3, a
// K-fold zero of the comb power (1 - z^-3)^K (scaled), with a tap t at
// z^-1, a zero coefficient of the comb: the value there is t e^{-jw} plus
// some (6e-16)^K, so t sets it, and with it the ratio, in steps of 1e-16.
ThresholdCase tapped(std::string name, int k, double tap, int stage, double least_gap,
                     double most_gap) {
  std::vector<double> c = scaled(comb_power(3, k));
  c[1] = tap;
  return {std::move(name), std::move(c), 777, 518, stage, least_gap, most_gap};
}

// Point i of the grid of n on the comb power (1 - z^-M)^K, scaled.
ThresholdCase comb_point(std::string name, int m, int k, int32_t n, int32_t i, int stage,
                         double least_gap, double most_gap) {
  return {std::move(name), scaled(comb_power(m, k)), n, i, stage, least_gap, most_gap};
}

} // namespace

// The stage's bound lies in the point's stated range and covers its true
// error (against the longest level), and the evaluation gives the value of
// the stage after it where that range lies above the threshold, the
// stage's own value where it lies below; the two differ in their bits at
// each of these points, so a bound that crossed the threshold shows here
// even without the range.
TEST_P(NearTheThresholds, DecideTheWalk) {
  const ThresholdCase &c = GetParam();
  const auto at = static_cast<std::size_t>(c.point);
  const dd_points dd = double_double_stage(c.c, c.n);
  const auto level_value = [&](int level) {
    return certified_evaluate(c.c, c.point, c.n, dd.running[at], level);
  };
  complex_value own = dd.values[at];
  double bound = double_double_error_bound(dd.running[at], own);
  if (c.stage >= 0) {
    const certified_value v = level_value(c.stage);
    own = v.value;
    bound = std::ldexp(v.ulps, -v.fraction_bits) + v.rounding;
  }
  const double gap = bound / (acceptance_tolerance * std::hypot(own.re, own.im)) - 1.0;
  EXPECT_GE(gap, c.least_gap);
  EXPECT_LE(gap, c.most_gap);
  const certified_value reference = level_value(2);
  ASSERT_TRUE(certified_vouches(reference));
  EXPECT_LE(error_against(own, reference.value), bound);
  const complex_value next = level_value(c.stage + 1).value;
  ASSERT_FALSE(same_bits(own, next)) << "the point cannot tell the stages apart";
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(c.n, c.c.size()));
  std::vector<complex_value> values(static_cast<std::size_t>(c.n));
  ASSERT_EQ(grid_evaluate(c.c, workspace, values), 0);
  EXPECT_TRUE(same_bits(values[at], c.least_gap > 0.0 ? next : own))
      << values[at].re << " " << values[at].im;
}

// Taps found by bisection on t for a gap of +-2e-8 and +-0.02, then the
// nearest smaller t, in steps of 1000 doubles, at which the stage's value
// and the next one's differ. A bound that changed by more than 2e-8 of
// itself moves a point across the threshold, and so does a 3 % change of
// each of the smaller terms: the u |v| of the double-double bound and of a
// level's rounding (3.7e-6 of the bound), 3.84 (steps + 1) (1.6e-3 at 256
// bits, 9.4e-4 at 512), the 2 sqrt 2 beside delta (8.6e-4), or their
// loss. A constant 3 % smaller moves the points 2 % above the threshold
// across as well.
INSTANTIATE_TEST_SUITE_P(
    Tapped, NearTheThresholds,
    ::testing::Values(
        tapped("double_double_above", 2, 0x1.cf6f2303604efp-60, -1, 1.9e-8, 2.1e-8),
        tapped("double_double_2_percent_above", 2, 0x1.c658df81b11cep-60, -1, 0.0199, 0.0201),
        tapped("double_double_below", 2, 0x1.cf6f243a61fafp-60, -1, -2.1e-8, -1.9e-8),
        tapped("double_double_2_percent_below", 2, 0x1.d8e45aeee116fp-60, -1, -0.0201, -0.0199),
        tapped("bits_256_above", 8, 0x1.753773e8475bfp-207, 0, 1.9e-8, 2.1e-8),
        tapped("bits_256_2_percent_above", 8, 0x1.6de60bfb66947p-207, 0, 0.0199, 0.0201),
        tapped("bits_256_below", 8, 0x1.753774e2bdb97p-207, 0, -2.1e-8, -1.9e-8),
        tapped("bits_256_2_percent_below", 8, 0x1.7cd55415e4fafp-207, 0, -0.0201, -0.0199),
        tapped("bits_512_above", 10, 0x1.74fbd90fe699fp-462, 1, 1.9e-8, 2.1e-8),
        tapped("bits_512_2_percent_above", 10, 0x1.6dab9c54a4aa3p-462, 1, 0.0199, 0.0201),
        tapped("bits_512_below", 10, 0x1.74fbda0a34f73p-462, 1, -2.1e-8, -1.9e-8),
        tapped("bits_512_2_percent_below", 10, 0x1.7c9881d5745cbp-462, 1, -0.0201, -0.0199)),
    [](const ::testing::TestParamInfo<ThresholdCase> &info) { return info.param.name; });

// Points of comb powers as they are, found by a search over (1 - z^-M)^K
// for M up to 64, K up to 12 and grids of 6 to 4000 points (and over
// expanded CIC numerators and notch powers, whose points are no nearer):
// the nearest to each threshold, within 0.08 to 2.5 % of it, on the side
// each range says. For the fixed-point levels the search was made again
// for their units of eight halvings, over the combs' zeroes on grid points
// (K from 3 to 6 for 256 bits, 6 to 12 for 512). The values at these
// zeroes take few distinct sizes, which is why the table above tunes a
// tap.
INSTANTIATE_TEST_SUITE_P(
    Combs, NearTheThresholds,
    ::testing::Values(
        comb_point("double_double_m7_k10_n1024_at_291", 7, 10, 1024, 291, -1, 0.0007, 0.0009),
        comb_point("double_double_m8_k8_n2048_at_511", 8, 8, 2048, 511, -1, 0.012, 0.013),
        comb_point("double_double_m8_k10_n3000_at_1496", 8, 10, 3000, 1496, -1, -0.026, -0.025),
        comb_point("double_double_m24_k9_n1024_at_171", 24, 9, 1024, 171, -1, -0.0031, -0.0029),
        comb_point("bits_256_m61_k4_n61_at_40", 61, 4, 61, 40, 0, 0.0068, 0.0070),
        comb_point("bits_256_m18_k4_n540_at_60", 18, 4, 540, 60, 0, 0.0128, 0.0130),
        comb_point("bits_256_m30_k4_n10_at_2", 30, 4, 10, 2, 0, -0.0143, -0.0141),
        comb_point("bits_512_m62_k10_n31_at_25", 62, 10, 31, 25, 1, -0.0057, -0.0055),
        comb_point("bits_512_m18_k9_n9_at_2", 18, 9, 9, 2, 1, 0.0203, 0.0205)),
    [](const ::testing::TestParamInfo<ThresholdCase> &info) { return info.param.name; });
