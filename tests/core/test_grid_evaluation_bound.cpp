// The plain stage's error bound held to account against a 113-bit reference
// (GCC's __float128): at every point of a table of filters the bound it
// claims is at least its true error, and points whose bound sits just
// above the acceptance threshold come back exact from the evaluation, so
// that a bound made too small (smaller factors in grid_evaluation.h) shows.
#include "quad_reference.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/unit_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct plain_point {
  complex_value value;
  double bound;
};

// The plain stage at every point of a grid of n, through the chosen kernels,
// on the unscaled coefficients (scaling by a power of two changes neither
// the relative error nor the bound's relation to it).
std::vector<plain_point> plain_stage(const std::vector<double> &c, int32_t n) {
  std::vector<double> storage(unit_tables_size(n));
  const unit_tables tables = unit_tables_build(n, storage);
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  std::vector<double> re(padded), im(padded);
  for (int32_t first = 0; first < n; first += plain_units_block) {
    plain_units_of_range(tables, first, std::min(plain_units_block, n - first), re.data() + first,
                         im.data() + first);
  }
  std::vector<complex_value> values(padded);
  std::vector<double> running(padded);
  std::vector<std::uint8_t> marks(padded);
  const auto nc = static_cast<int32_t>(c.size());
  grid_kernels_chosen().plain_horner(c.data(), nc, re.data(), im.data(),
                                     static_cast<int32_t>(padded), values.data(), running.data(),
                                     marks.data(), 1);
  std::vector<plain_point> result;
  for (int32_t i = 0; i < n; ++i) {
    result.push_back({values[i], plain_error_bound(running[i], re[i], im[i])});
  }
  return result;
}

// A conjugate pair at radius r and angle theta, as 1 - 2 r cos(theta) z^-1 +
// r^2 z^-2.
std::vector<double> pair_at(double r, double theta) {
  return {1.0, -2.0 * r * std::cos(theta), r * r};
}

class PlainBound : public ::testing::TestWithParam<bound_case> {};

class NearTheThreshold : public ::testing::TestWithParam<threshold_case> {};

} // namespace

// The bound the plain stage claims is at least its true error, at every
// point; the largest ratio of the two is printed.
TEST_P(PlainBound, IsAtLeastTheTrueError) {
  const bound_case &c = GetParam();
  const std::vector<plain_point> plain = plain_stage(c.coefficients, c.n);
  double largest_ratio = 0.0;
  for (int32_t i = 0; i < c.n; ++i) {
    SCOPED_TRACE(i);
    const double error = distance(plain[i].value, exact_value(c.coefficients, i, c.n));
    ASSERT_GE(plain[i].bound, error);
    largest_ratio = std::max(largest_ratio, error / plain[i].bound);
  }
  std::printf("largest true error / bound: %.3g\n", largest_ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, PlainBound,
    ::testing::Values(bound_case{"test_filter_denominator", test_denominator(), 4096},
                      bound_case{"test_filter_numerator", test_numerator(), 777},
                      bound_case{"poles_near_the_circle_on_a_grid_point",
                                 pair_at(1.0 - 1e-9, grid_radian_frequency(100, 512)), 512},
                      bound_case{"notch_on_a_grid_point",
                                 {1.0, -2.0 * std::cos(grid_radian_frequency(37, 300)), 1.0},
                                 300},
                      bound_case{"one_delay_many_steps",
                                 [] {
                                   std::vector<double> c(64, 0.0);
                                   c.back() = 1.0;
                                   return c;
                                 }(),
                                 1000},
                      bound_case{"random_taps", random_coefficients(200, 7), 1024},
                      bound_case{"cancelling_first_step", {-0.7071067811865476, 1.0}, 4096},
                      // Short filters with a zero near z = 1 or -1 at many points: the value
                      // near the zero is small against every term, so a running sum that
                      // left one term out would fall far below the true error here.
                      bound_case{"two_taps_zero_at_one", {1.0, -1.0}, 32767},
                      bound_case{"two_taps_zero_near_one", {1.0, -(1.0 - 0x1p-30)}, 32767},
                      bound_case{"two_taps_zero_near_minus_one", {1.0, 1.0 - 0x1p-40}, 32767},
                      bound_case{"double_zero_near_one", {1.0, -2.0, 1.0 - 0x1p-44}, 32767},
                      bound_case{"double_zero_near_minus_one", {1.0 - 0x1p-44, 2.0, 1.0}, 32767}),
    [](const ::testing::TestParamInfo<bound_case> &info) { return info.param.name; });

// Points whose plain bound lies between 1.002 and 1.81 times the acceptance
// threshold (found by a search over the grid, with the factors as derived):
// the plain value there is off by more than 1e-13 (some 1e-12), and the
// evaluation must give the value exact to 1e-14 instead, as the later
// stages do. A bound even a few percent too small accepts the nearest of
// these points as they are, and this test fails.
TEST_P(NearTheThreshold, PointsComeBackExact) {
  const threshold_case &c = GetParam();
  const quad_complex exact = exact_value(c.coefficients, c.point, c.n);
  const double size = modulus(exact);
  const plain_point plain = plain_stage(c.coefficients, c.n)[static_cast<std::size_t>(c.point)];
  ASSERT_GT(distance(plain.value, exact), 1e-13 * size) << "the plain value is exact already";
  const double threshold = acceptance_tolerance * std::hypot(plain.value.re, plain.value.im);
  EXPECT_GT(plain.bound, threshold);
  EXPECT_LT(plain.bound, 1.81 * threshold);
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(c.n, c.coefficients.size()));
  std::vector<complex_value> values(static_cast<std::size_t>(c.n));
  const int32_t exponent = grid_evaluate(c.coefficients, workspace, values);
  const complex_value v = values[static_cast<std::size_t>(c.point)];
  EXPECT_LE(distance({std::ldexp(v.re, exponent), std::ldexp(v.im, exponent)}, exact),
            1e-14 * size);
}

INSTANTIATE_TEST_SUITE_P(
    Points, NearTheThreshold,
    ::testing::Values(
        threshold_case{"test_denominator_512_at_190", test_denominator(), 512, 190},
        threshold_case{"test_denominator_512_at_193", test_denominator(), 512, 193},
        threshold_case{"test_denominator_777_at_288", test_denominator(), 777, 288},
        threshold_case{"test_denominator_777_at_294", test_denominator(), 777, 294},
        threshold_case{"test_numerator_512_at_319", test_numerator(), 512, 319},
        threshold_case{"test_numerator_512_at_322", test_numerator(), 512, 322},
        // Bounds 1.012, 1.034, 1.003, 1.010 and 1.003 times the threshold: a factor 3 %
        // too small accepts them.
        threshold_case{"test_denominator_512_at_196", test_denominator(), 512, 196},
        threshold_case{"test_denominator_2048_at_783", test_denominator(), 2048, 783},
        threshold_case{"test_denominator_3812_at_1460", test_denominator(), 3812, 1460},
        threshold_case{"test_numerator_2450_at_1512", test_numerator(), 2450, 1512},
        threshold_case{"test_numerator_1000_at_617", test_numerator(), 1000, 617},
        // Bounds 1.0007 times the threshold. The unit term (p_re^2 + p_im^2 = 5/16 at every
        // point of these tables) is 4.3 % of the bound: a unit factor 2 % too small accepts
        // them.
        threshold_case{"test_denominator_4096_at_1569", test_denominator(), 4096, 1569},
        threshold_case{"test_numerator_4096_at_2527", test_numerator(), 4096, 2527}),
    [](const ::testing::TestParamInfo<threshold_case> &info) { return info.param.name; });
