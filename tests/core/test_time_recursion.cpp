// The time responses without their known terms must equal the literal
// difference equation bit for bit, non-finite coefficients and unstable
// filters included.
#include "reference_response.h"
#include "response/time_recursion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

struct time_case {
  std::string name;
  std::vector<double> b;
  std::vector<double> a;
  std::size_t n;
};

class TimeRecursion : public ::testing::TestWithParam<time_case> {
protected:
  static void expect_same_bits(const std::vector<double> &ours,
                               const std::vector<double> &literal) {
    ASSERT_EQ(ours.size(), literal.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(std::memcmp(&ours[i], &literal[i], sizeof(double)), 0)
          << ours[i] << " vs " << literal[i];
    }
  }

  static std::vector<double> literal(const time_case &c, void (*input)(std::span<double>)) {
    std::vector<double> x(c.n);
    std::vector<double> y(c.n);
    input(x);
    difference_equation(c.b, c.a, x, y);
    return y;
  }
};

} // namespace

TEST_P(TimeRecursion, ImpulseResponseEqualsTheLiteralRecursionBitForBit) {
  const auto &c = GetParam();
  std::vector<double> y(c.n, 42.0);
  impulse_response(c.b, c.a, y);
  expect_same_bits(y, literal(c, unit_impulse));
}

TEST_P(TimeRecursion, StepResponseEqualsTheLiteralRecursionBitForBit) {
  const auto &c = GetParam();
  std::vector<double> y(c.n, 42.0);
  step_response(c.b, c.a, y);
  expect_same_bits(y, literal(c, unit_step));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, TimeRecursion,
    ::testing::Values(
        time_case{"biquad", {0.25, 0.5, 0.25}, {1.0, -0.5, 0.25}, 64},
        time_case{"negative_zero_coefficients", {-0.0, 1.0, -0.0}, {1.0, -0.0, 0.5}, 16},
        time_case{"fir_longer_than_n", {0.1, -0.2, 0.3, -0.4, 0.5, 0.6, 0.7}, {1.0}, 4},
        time_case{"no_denominator", {1.0, 2.0}, {}, 8},
        time_case{"no_numerator", {}, {1.0, -0.5}, 8},
        time_case{"a0_not_read", {1.0}, {2.0, -1.0}, 8},
        time_case{"unstable_to_infinity", {1.0}, {1.0, -1e200, 0.0}, 12},
        time_case{"infinite_numerator", {1.0, infinity, 0.5}, {1.0, -0.5}, 8},
        time_case{"nan_numerator", {not_a_number, 1.0}, {1.0, 0.25}, 6},
        time_case{"infinite_denominator", {1.0, 0.5}, {1.0, 0.0, -infinity}, 8},
        time_case{"zero_denominator_terms_after_overflow", {1e308, 1e308}, {1.0, -1e10, 0.0}, 10},
        time_case{"long_fir", std::vector<double>(201, 0.005), {1.0}, 300},
        time_case{"empty_grid", {1.0, 2.0}, {1.0, 0.5}, 0}),
    [](const auto &info) { return info.param.name; });

TEST_P(TimeRecursion, StepAndImpulseTogetherEqualTheLiteralRecursionsBitForBit) {
  const auto &c = GetParam();
  std::vector<double> step(c.n, 42.0);
  std::vector<double> impulse(c.n, 42.0);
  step_and_impulse_responses(c.b, c.a, step, impulse);
  expect_same_bits(step, literal(c, unit_step));
  expect_same_bits(impulse, literal(c, unit_impulse));
}

namespace {

// Coefficients in [-1, 1), the k-th scaled by 0.7^k so that most of the
// filters stay bounded over the grid and the values stay ordinary.
std::vector<double> coefficients(std::mt19937_64 &random, std::size_t count) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> c(count);
  double scale = 1.0;
  for (auto &v : c) {
    v = uniform(random) * scale;
    scale *= 0.7;
  }
  return c;
}

// A filter of every feedback order from 0 up to past the highest that has a
// kernel of its own, each on a grid longer than its order and on one
// shorter; then the odd cases at orders below, at and past that limit:
// coefficients that are not finite, sequences that decay into or grow out of
// the subnormal range, numerators shorter and longer than the denominator.
std::vector<time_case> cases_by_order() {
  std::mt19937_64 random(20261231);
  std::vector<time_case> cases;
  for (std::size_t order = 0; order <= 34; ++order) {
    auto a = coefficients(random, order + 1);
    a[0] = 1.0;
    const auto b = coefficients(random, order + 1);
    const std::string name = "order_" + std::to_string(order);
    cases.push_back({name, b, a, 4 * order + 1200});
    cases.push_back({name + "_shorter_grid", b, a, order / 2 + 1});
  }
  for (const std::size_t order : {1, 2, 7, 20, 31, 32, 33, 45}) {
    const std::string suffix = "_order_" + std::to_string(order);
    auto a = coefficients(random, order + 1);
    a[0] = 1.0;
    const auto b = coefficients(random, order + 1);
    const std::size_t n = 3 * order + 30;
    auto with = [](std::vector<double> v, std::size_t at, double value) {
      v[at] = value;
      return v;
    };
    cases.push_back({"nan_feedback" + suffix, b, with(a, (order + 1) / 2, not_a_number), n});
    cases.push_back({"infinite_feedback" + suffix, b, with(a, order, infinity), n});
    cases.push_back({"negative_infinite_numerator" + suffix, with(b, order / 2, -infinity), a, n});
    cases.push_back({"nan_numerator" + suffix, with(b, 0, not_a_number), a, n});
    // Long enough for several blocks of samples before, among and after the
    // subnormal values.
    const std::size_t long_n = 100 * order + 1100;
    std::vector<double> one_pole(order + 1, 0.0);
    one_pole[0] = 1.0;
    one_pole[order] = -0.5;
    cases.push_back({"subnormal_decay" + suffix, {1e-300, -1e-301}, one_pole, long_n});
    one_pole[order] = -1.5;
    cases.push_back({"growth_out_of_subnormal" + suffix, {1.5e-323}, one_pole, long_n});
    cases.push_back({"numerator_longer" + suffix, coefficients(random, 3 * order + 5), a, n});
    cases.push_back({"numerator_shorter" + suffix, {0.5}, a, n});
  }
  return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Orders, TimeRecursion, ::testing::ValuesIn(cases_by_order()),
                         [](const auto &info) { return info.param.name; });
