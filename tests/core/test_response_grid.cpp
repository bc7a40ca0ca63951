// Frequency grid and complex operations of the response core.
#include "response/complex.h"
#include "response/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

TEST(FrequencyGrid, DefaultGridRunsInStepsOf1Over1024AndStopsBelowHalf) {
  // A power of two, so the reciprocal and each product with it are exact and the results can be
  // compared for equality.
  const double reciprocal = 1.0 / 512.0;
  for (int32_t i = 0; i < 512; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid_normalised_frequency(i, reciprocal), static_cast<double>(i) / 1024.0);
  }
  EXPECT_EQ(grid_normalised_frequency(511, reciprocal), 511.0 / 1024.0);
}

TEST(FrequencyGrid, RadianFrequenciesFollowTheFixedArithmetic) {
  const int32_t n = 7; // 1/7 is inexact, so the order of the operations shows
  std::vector<double> w(n);
  radian_frequency_grid(n, w);
  const double reciprocal = 1.0 / 7.0;
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    // Multiplying by the rounded reciprocal isn't the same as dividing by 7, so the expected value
    // repeats each operation in its order, down to the last bit.
    EXPECT_EQ(w[i], ((static_cast<double>(i) * reciprocal) * 0.5) * 6.283185307179586);
  }
  EXPECT_EQ(w[0], 0.0);
  EXPECT_LT(w[n - 1], grid_pi);
}

TEST(FrequencyGrid, ElementBeyondTheGridIsPi) {
  for (int32_t n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    // One element longer than the grid: the extra one receives pi. The -1 shows whether it was
    // written.
    std::vector<double> w(n + 1, -1.0);
    radian_frequency_grid(n, w);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[n], 3.141592653589793);
  }
}

struct ComplexCase {
  const char *name;
  complex_value a;
  complex_value b;
  complex_value sum;
  complex_value product;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const ComplexCase &c, std::ostream *os) { *os << c.name; }

class ComplexOps : public ::testing::TestWithParam<ComplexCase> {};

// Compares bit-for-bit where finite and by class where not.
void expect_same(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(actual, expected);
  }
}

TEST_P(ComplexOps, AddAndMultiplyByThePlainFormula) {
  const ComplexCase &c = GetParam();
  // Neither 99 is a result of any case, so a part left unset fails.
  complex_value sum{99.0, 99.0};
  complex_value product{99.0, 99.0};
  complex_add(c.a, c.b, sum);
  complex_mul(c.a, c.b, product);
  expect_same(sum.re, c.sum.re);
  expect_same(sum.im, c.sum.im);
  expect_same(product.re, c.product.re);
  expect_same(product.im, c.product.im);
}

TEST(ComplexOpsAliasing, ResultMayBeAnOperand) {
  complex_value z{1.0, 2.0};
  // (1 + 2j)^2 is -3 + 4j. If the real part were stored before the imaginary part was computed,
  // the latter would come from -3 and 2 and give -12.
  complex_mul(z, z, z);
  EXPECT_EQ(z.re, -3.0);
  EXPECT_EQ(z.im, 4.0);
  complex_add(z, z, z);
  EXPECT_EQ(z.re, -6.0);
  EXPECT_EQ(z.im, 8.0);
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// In the plain formula the real part is a.re b.re - a.im b.im and the imaginary part a.re b.im +
// a.im b.re: for the ordinary case 3 + 8 = 11 and -4 + 6 = 2. In the last case the real part is
// -inf - 1 = -inf, while the imaginary part adds inf and -inf and is NaN. No infinity is recovered
// from such a NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexOps,
    ::testing::Values(
        ComplexCase{"ordinary", {1.0, 2.0}, {3.0, -4.0}, {4.0, -2.0}, {11.0, 2.0}},
        ComplexCase{"unit_rotation", {0.0, 1.0}, {0.0, 1.0}, {0.0, 2.0}, {-1.0, 0.0}},
        // (inf + 0j)(0 + 1j): the plain formula gives inf*0, NaN, in the real part.
        ComplexCase{"infinity_times_j", {inf, 0.0}, {0.0, 1.0}, {inf, 1.0}, {not_a_number, inf}},
        ComplexCase{"nan_spreads",
                    {not_a_number, 0.0},
                    {1.0, 1.0},
                    {not_a_number, 1.0},
                    {not_a_number, not_a_number}},
        ComplexCase{"infinities_cancel_in_sum",
                    {inf, 1.0},
                    {-inf, 1.0},
                    {not_a_number, 2.0},
                    {-inf, not_a_number}}),
    [](const ::testing::TestParamInfo<ComplexCase> &info) { return info.param.name; });
