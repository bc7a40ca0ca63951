// Grid evaluation: agreement with the plain sums where they are good,
// exactness where the plain sums fail, the grid's own frequency at zeros
// that lie on multiples of pi/N, the edge cases of the coefficient arrays,
// and the scaling by a power of two that any finite array gets.
#include "input/test_filter.h"
#include "reference_response.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/unit_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct evaluated {
  std::vector<complex_value> accurate;
  std::vector<complex_value> plain;
};

// The accurate values, unscaled, and the literal sums.
evaluated evaluate_both(const std::vector<double> &c, int32_t n) {
  const auto size = static_cast<std::size_t>(n);
  std::vector<double> w(size);
  radian_frequency_grid(n, w);
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(n, c.size()));
  evaluated e{std::vector<complex_value>(size, {99.0, 99.0}),
              std::vector<complex_value>(size, {99.0, 99.0})};
  const int32_t exponent = grid_evaluate(c, workspace, e.accurate);
  for (complex_value &v : e.accurate) {
    v = {std::ldexp(v.re, exponent), std::ldexp(v.im, exponent)};
  }
  evaluate_polynomial(c, w, e.plain);
  return e;
}

double sum_of_magnitudes(const std::vector<double> &c) {
  double s = 0.0;
  for (double v : c) {
    s += std::fabs(v);
  }
  return s;
}

struct well_conditioned_case {
  std::string name;
  std::vector<double> coefficients;
  int32_t n;
};

class GridEvaluationWellConditioned : public ::testing::TestWithParam<well_conditioned_case> {};

} // namespace

// Where the sums do not cancel, the plain sums are good to rounding and the
// accurate evaluation must agree with them.
TEST_P(GridEvaluationWellConditioned, AgreesWithThePlainSumsWithinRounding) {
  const auto &param = GetParam();
  const evaluated e = evaluate_both(param.coefficients, param.n);
  const double scale = sum_of_magnitudes(param.coefficients);
  for (std::size_t i = 0; i < e.plain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(e.accurate[i].re, e.plain[i].re, 1e-13 * scale);
    EXPECT_NEAR(e.accurate[i].im, e.plain[i].im, 1e-13 * scale);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, GridEvaluationWellConditioned,
    ::testing::Values(well_conditioned_case{"delay", {0.0, 1.0}, 5},
                      well_conditioned_case{"averager", {0.5, 0.5}, 512},
                      well_conditioned_case{"mixed", {0.5, -1.25, 2.0, 0.75}, 9},
                      well_conditioned_case{"one_pole", {1.0, -0.5}, 777},
                      well_conditioned_case{
                          "long_ramp", {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}, 32767},
                      well_conditioned_case{"odd_grid", {0.3, 0.2, -0.1}, 1}),
    [](const auto &info) { return info.param.name; });

TEST(GridEvaluation, SingleCoefficientIsExactAndEmptyArrayIsZero) {
  for (const complex_value &v : evaluate_both({-3.5}, 6).accurate) {
    EXPECT_EQ(v.re, -3.5);
    EXPECT_EQ(v.im, 0.0);
    EXPECT_FALSE(std::signbit(v.im));
  }
  for (const complex_value &v : evaluate_both({}, 6).accurate) {
    EXPECT_EQ(v.re, 0.0);
    EXPECT_EQ(v.im, 0.0);
  }
}

TEST(GridEvaluation, NoPointsWritesNothing) {
  std::vector<complex_value> none;
  EXPECT_EQ(grid_evaluate(std::vector<double>{1.0, 2.0}, {}, none), 0);
  EXPECT_EQ(grid_evaluation_workspace_size(0, 2), 0u);
}

// (1 - z^-1)^2 vanishes at w = 0: the sum is exactly zero there and both
// parts must be +0, so that the phase there is atan2(+0, +0) = 0.
TEST(GridEvaluation, ExactZeroAtFrequencyZeroIsPositiveZero) {
  const complex_value v = evaluate_both({1.0, -2.0, 1.0}, 8).accurate[0];
  EXPECT_EQ(v.re, 0.0);
  EXPECT_EQ(v.im, 0.0);
  EXPECT_FALSE(std::signbit(v.re));
  EXPECT_FALSE(std::signbit(v.im));
}

// 1 + z^-2 vanishes at exactly pi/2; the grid's w_{N/2} is the double next to
// pi/2, where the value is 2j(w - pi/2) to first order. Only the grid's own
// frequency gives this (tiny, non-zero) value and its phase.
TEST(GridEvaluation, ZeroOnAMultipleOfPiOverNTakesTheGridsOwnFrequency) {
  const int32_t n = 512;
  const complex_value v = evaluate_both({1.0, 0.0, 1.0}, n).accurate[n / 2];
  const double offset = grid_frequency_offset(n / 2, n);
  ASSERT_NE(offset, 0.0);
  // 1 + e^{-2j(pi/2 + d)} = 1 - e^{-2jd} = 2d^2 + 2jd + O(d^3).
  EXPECT_NEAR(v.im, 2.0 * offset, 1e-30);
  EXPECT_NEAR(v.re, 0.0, 1e-30);
}

// The order-20 test filter's denominator cancels by ten digits in the
// passband; a product of its known factors is not available, but the value
// at w = 0 is the plain sum of the coefficients, which double-double sums
// exactly enough to compare with a long-double reference.
TEST(GridEvaluation, TestFilterDenominatorAtZeroIsTheExactSum) {
  const std::vector<double> a(denominator_double.begin(), denominator_double.end());
  long double exact = 0.0L;
  for (double v : a) {
    exact += static_cast<long double>(v);
  }
  const complex_value v = evaluate_both(a, 512).accurate[0];
  // long double carries 64 bits: about 1e-19 relative of the sum of
  // magnitudes, 3e4, so the reference is good to some 1e-15.
  EXPECT_NEAR(v.re, static_cast<double>(exact), 1e-14);
  EXPECT_EQ(v.im, 0.0);
}

// Infinite or NaN coefficients give infinite or NaN values, as the plain
// sums do, and do not send the evaluation into arithmetic on them.
TEST(GridEvaluation, NonFiniteCoefficientsPassThroughLikeThePlainSums) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<double> &c :
       {std::vector<double>{inf, 0.5, 0.25}, std::vector<double>{1.0, nan},
        std::vector<double>{1.0, 0.0, -inf}}) {
    const evaluated e = evaluate_both(c, 16);
    for (std::size_t i = 0; i < e.plain.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(std::isnan(e.accurate[i].re), std::isnan(e.plain[i].re));
      EXPECT_EQ(std::isinf(e.accurate[i].re), std::isinf(e.plain[i].re));
      EXPECT_EQ(std::isnan(e.accurate[i].im), std::isnan(e.plain[i].im));
      EXPECT_EQ(std::isinf(e.accurate[i].im), std::isinf(e.plain[i].im));
    }
  }
}

// Both polynomials of a filter share one table and give what two separate
// evaluations give.
TEST(GridEvaluateFilter, EqualsTwoSeparateEvaluations) {
  const std::vector<double> b = {0.25, 0.5, 0.25};
  const std::vector<double> a = {1.0, -1.9991114234707954, 0.9991118180796384};
  const int32_t n = 300;
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(n, 3));
  std::vector<complex_value> bv(n), av(n);
  const grid_filter_exponents e = grid_evaluate_filter(b, a, workspace, bv, av);
  for (int32_t i = 0; i < n; ++i) {
    bv[i] = {std::ldexp(bv[i].re, e.numerator), std::ldexp(bv[i].im, e.numerator)};
    av[i] = {std::ldexp(av[i].re, e.denominator), std::ldexp(av[i].im, e.denominator)};
  }
  const auto b_alone = evaluate_both(b, n).accurate;
  const auto a_alone = evaluate_both(a, n).accurate;
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bv[i].re, b_alone[i].re);
    EXPECT_EQ(bv[i].im, b_alone[i].im);
    EXPECT_EQ(av[i].re, a_alone[i].re);
    EXPECT_EQ(av[i].im, a_alone[i].im);
  }
}
