// Zero-pole evaluation of an instance record: the products use n - 1 poles
// and only the zeroes that are stored.
#include "outputs/frequency_response.h"
#include "response/grid_kernels.h"
#include "response/magnitude_values.h"
#include "response/phase_angles.h"
#include "response/root_products.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <span>
#include <vector>

namespace {

// The instance's filter on the grid of values.numerator.size() points,
// block by block as the frequency group evaluates it.
bool evaluate_grid(const t_sorvane *x, frequency_values &values) {
  const auto n = static_cast<int32_t>(values.numerator.size());
  frequency_evaluation evaluation;
  if (!frequency_evaluation_start(x, n, evaluation)) {
    return false;
  }
  for (int32_t first = 0; first < n; first += frequency_block) {
    const auto at = static_cast<std::size_t>(first);
    const auto count = static_cast<std::size_t>(std::min(frequency_block, n - first));
    frequency_values block{values.numerator.subspan(at, count),
                           values.denominator.subspan(at, count), 0,
                           values.point_exponents.subspan(at, count)};
    frequency_evaluation_block(x, evaluation, first, block);
    values.exponent = block.exponent;
  }
  frequency_evaluation_end(evaluation);
  return true;
}

struct ZeroPoleCase {
  const char *name;
  int32_t count;            // numerator_count = denominator_count = n
  int32_t zero_value_count; // doubles stored in zeroes
  std::size_t expected_zeroes;
  std::size_t expected_poles;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const ZeroPoleCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class ZeroPoleProducts : public ::testing::TestWithParam<ZeroPoleCase> {};

TEST_P(ZeroPoleProducts, UseOnlyStoredRoots) {
  const ZeroPoleCase &c = GetParam();
  // Exactly as many zero values as recorded, so that a read beyond them shows
  // under the address sanitizer; poles always n - 1.
  std::vector<double> zeroes = {-1.0, 0.0, 0.25, 0.5, 0.0, -0.75};
  zeroes.resize(static_cast<std::size_t>(c.zero_value_count));
  std::vector<double> poles = {0.5, 0.0, -0.2, 0.1, 0.3, 0.3};
  poles.resize(2 * static_cast<std::size_t>(c.count > 0 ? c.count - 1 : 0));
  t_sorvane x{};
  x.zpk_mode = 1;
  x.numerator_count = c.count;
  x.denominator_count = c.count;
  x.zeroes = zeroes.empty() ? nullptr : zeroes.data();
  x.poles = poles.empty() ? nullptr : poles.data();
  x.zero_value_count = c.zero_value_count;

  constexpr std::size_t points = 6;
  std::vector<complex_value> z(points);
  std::vector<complex_value> p(points);
  std::vector<double> point_exponents(points);
  frequency_values values{z, p, 99, point_exponents};
  ASSERT_TRUE(evaluate_grid(&x, values));
  EXPECT_EQ(values.exponent, 0);

  std::vector<complex_value> expected_z(points);
  std::vector<complex_value> expected_p(points);
  std::vector<double> zero_exponents(points);
  std::vector<double> pole_exponents(points);
  std::vector<double> storage(root_product_grid_size(points));
  root_product_grid grid = root_product_grid_build(points, storage);
  grid_root_products(grid, zeroes, c.expected_zeroes, expected_z, zero_exponents);
  grid_root_products(grid, poles, c.expected_poles, expected_p, pole_exponents);
  for (std::size_t i = 0; i < points; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(z[i].re, expected_z[i].re);
    EXPECT_EQ(z[i].im, expected_z[i].im);
    EXPECT_EQ(p[i].re, expected_p[i].re);
    EXPECT_EQ(p[i].im, expected_p[i].im);
    EXPECT_EQ(point_exponents[i], zero_exponents[i] - pole_exponents[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroPoleProducts,
                         ::testing::Values(ZeroPoleCase{"as_many_zeroes_as_poles", 3, 4, 2, 2},
                                           ZeroPoleCase{"fewer_zeroes_stored", 4, 2, 1, 3},
                                           ZeroPoleCase{"no_zeroes_stored", 3, 0, 0, 2},
                                           ZeroPoleCase{"odd_value_count", 3, 3, 1, 2},
                                           ZeroPoleCase{"zeroes_beyond_n_unused", 2, 6, 1, 1},
                                           ZeroPoleCase{"no_poles", 1, 4, 0, 0},
                                           ZeroPoleCase{"counts_zero", 0, 4, 0, 0}),
                         [](const ::testing::TestParamInfo<ZeroPoleCase> &info) {
                           return info.param.name;
                         });

namespace {

// Filters whose plain products lose digits or overflow, with the exact
// magnitude and raw phase (50 digits, rounded) at one grid point.
struct ExactCase {
  const char *name;
  double gain;
  std::vector<double> zeroes;
  std::vector<double> poles;
  int32_t n;
  std::size_t point;
  double magnitude;
  double phase;
};

void PrintTo(const ExactCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class ZeroPoleExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ZeroPoleExact, MagnitudeAndPhaseWithinTheTarget) {
  const ExactCase &c = GetParam();
  std::vector<double> zeroes = c.zeroes;
  std::vector<double> poles = c.poles;
  t_sorvane x{};
  x.zpk_mode = 1;
  x.numerator_count = static_cast<int32_t>(poles.size() / 2 + 1);
  x.denominator_count = x.numerator_count;
  x.zeroes = zeroes.data();
  x.poles = poles.data();
  x.zero_value_count = static_cast<int32_t>(zeroes.size());
  x.gain = c.gain;
  const auto points = static_cast<std::size_t>(c.n);
  std::vector<complex_value> z(points);
  std::vector<complex_value> p(points);
  std::vector<double> point_exponents(points);
  frequency_values values{z, p, 0, point_exponents};
  ASSERT_TRUE(evaluate_grid(&x, values));
  std::vector<double> magnitude(points);
  std::vector<double> phase(points);
  zero_pole_magnitude(c.gain, z, p, point_exponents, magnitude);
  phase_angles(z, p, phase);
  EXPECT_NEAR(magnitude[c.point], c.magnitude, 1e-10 * std::fabs(c.magnitude));
  EXPECT_NEAR(std::remainder(phase[c.point] - c.phase, 2.0 * std::numbers::pi), 0.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroPoleExact,
    ::testing::Values(
        // Poles at radius 1 - 1e-9 on grid point 100 of 512: the plain
        // products gave 0.8683447471079706 and -0.9572040211468884.
        ExactCase{"pole_pair_near_the_unit_circle",
                  1e-9,
                  {0.0, 0.0, 0.0, 0.0},
                  {0.8175848123339989, 0.5758081908420372, 0.8175848123339989, -0.5758081908420372},
                  512,
                  100,
                  0.86834477662894608,
                  -0.95720400255919215},
        // Zeroes at +-1e80 and gain 1e-160: the plain products gave inf.
        ExactCase{"huge_zeroes_tiny_gain_quarter",
                  1e-160,
                  {1e80, 0.0, -1e80, 0.0},
                  {0.0, 0.0, 0.0, 0.0},
                  8,
                  3,
                  1.0,
                  std::numbers::pi / 4},
        ExactCase{"huge_zeroes_tiny_gain_three_quarters",
                  1e-160,
                  {1e80, 0.0, -1e80, 0.0},
                  {0.0, 0.0, 0.0, 0.0},
                  8,
                  6,
                  1.0,
                  -std::numbers::pi / 2},
        // A huge gain over a small pole product: gain / |P| alone would
        // overflow; gain * |Z| / |P| is 2^990.
        ExactCase{"huge_gain_over_a_small_pole_product",
                  0x1p1000,
                  {1.0 - 0x1p-40, 0.0},
                  {1.0 - 0x1p-30, 0.0},
                  4,
                  0,
                  0x1p990,
                  0.0}),
    [](const ::testing::TestParamInfo<ExactCase> &info) { return info.param.name; });

namespace {

struct exponent_case {
  const char *name;
  std::vector<double> exponents;
};

class PowersOfTwo : public ::testing::TestWithParam<exponent_case> {};

} // namespace

// Each point's power of two, the gain's included, is applied once: as a
// product where the power is a normal double and by ldexp beyond, on every
// point whatever its neighbours (the vectors take two to eight points at a
// time), on every entry of the kernel table, and past +-4096 the result is
// 0 or an infinity whatever the mantissa.
TEST_P(PowersOfTwo, EveryPointTakesItsOwnRoundedOnce) {
  const std::vector<double> &exponents = GetParam().exponents;
  const double gain = 0.75 * 0x1p-3;
  const std::vector<complex_value> ones(exponents.size(), complex_value{1.0, 0.0});
  for (const grid_kernels &entry : grid_kernel_table()) {
    SCOPED_TRACE(entry.name);
    grid_kernels_force(&entry);
    for (std::size_t count = 1; count <= exponents.size(); ++count) {
      const std::span<const double> these(exponents.data(), count);
      std::vector<double> magnitude(count);
      zero_pole_magnitude(gain, std::span(ones).first(count), std::span(ones).first(count), these,
                          magnitude);
      for (std::size_t i = 0; i < count; ++i) {
        const double exponent = std::clamp(exponents[i] - 3, -4096.0, 4096.0);
        EXPECT_EQ(magnitude[i], std::ldexp(0.75, static_cast<int>(exponent)))
            << "point " << i << " of " << count;
      }
    }
  }
  grid_kernels_force(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Exponents, PowersOfTwo,
    ::testing::Values(
        // Powers beyond the normal doubles among the others, in every vector.
        exponent_case{"some_beyond_the_normal_powers",
                      {0, -1100, 1030, -1022, 1023, -5000, 7, -1074, -1075, 5000, -1060, 3}},
        // Every power a normal double, in two vectors of eight and more: the
        // results from the largest normal (0.75 2^1023) to subnormal ones
        // (0.75 2^-1022), each rounded once by the product.
        exponent_case{"all_normal_powers",
                      {-1019, 1026, 0, -1000, 1000, -1018, -1, 5, -1019, 17, 1026, -500, 3, 2, 1,
                       -1010, -1019, 64}},
        // One power just past each end of the normal ones (2^1024 and
        // 2^-1023) among normal ones: the vector must leave the product to
        // ldexp, which gives 1.5 2^1023 and 0.75 2^-1023.
        exponent_case{"one_just_beyond_each_end",
                      {1027, 0, 1, 2, 3, 4, 5, 6, -1020, 0, 1, 2, 3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<exponent_case> &info) { return info.param.name; });
