// The time responses without their known terms must equal the literal
// difference equation bit for bit, non-finite coefficients and unstable
// filters included.
#include "reference_response.h"
#include "response/time_recursion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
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

namespace {

// The feedback polynomial with the given poles: a conjugate pair of radius
// r at each angle, and a real pole r if the order is odd, multiplied out.
std::vector<double> feedback_with_poles(std::mt19937_64 &random, std::size_t order, double r_low,
                                        double r_high) {
  std::uniform_real_distribution<double> radius(r_low, r_high);
  std::uniform_real_distribution<double> angle(0.1, 3.0);
  std::vector<double> a{1.0};
  auto times = [&a](const std::vector<double> &factor) {
    std::vector<double> product(a.size() + factor.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (std::size_t j = 0; j < factor.size(); ++j) {
        product[i + j] += a[i] * factor[j];
      }
    }
    a = product;
  };
  for (std::size_t k = 0; k + 1 < order; k += 2) {
    const double r = radius(random);
    times({1.0, -2.0 * r * std::cos(angle(random)), r * r});
  }
  if (order % 2 == 1) {
    times({1.0, -radius(random)});
  }
  return a;
}

std::vector<double> odd_subnormals(std::mt19937_64 &random, std::size_t count) {
  std::uniform_int_distribution<int> multiple(-(1 << 20), 1 << 20);
  std::vector<double> v(count);
  for (auto &x : v) {
    x = (2 * multiple(random) + 1) * std::numeric_limits<double>::denorm_min();
  }
  return v;
}

// Orders 1 to 40 (past the highest with a kernel of its own), each decaying
// fast and slowly from ordinary values into the subnormal range. At half of
// the orders, odd and even, the numerator sums to the smallest subnormal
// number, so that the step response settles among the subnormal numbers for
// many blocks of samples; at the others the step response stays ordinary,
// and the impulse response runs scaled beside it.
std::vector<time_case> decay_cases() {
  std::mt19937_64 random(1074);
  std::vector<time_case> cases;
  for (std::size_t order = 1; order <= 40; ++order) {
    const std::vector<double> b =
        order % 4 < 2 ? std::vector<double>{0.75, -0.75, std::numeric_limits<double>::denorm_min()}
                      : std::vector<double>{1.0, 0.5};
    const std::string suffix = "_order_" + std::to_string(order);
    cases.push_back({"fast_decay" + suffix, b, feedback_with_poles(random, order, 0.5, 0.6), 3000});
    cases.push_back(
        {"slow_decay" + suffix, b, feedback_with_poles(random, order, 0.8, 0.85), 6200});
  }
  return cases;
}

// Values that start and stay among the subnormal numbers or grow out of
// them, coefficients at and past the largest the scaled domain takes and
// far below one, products that land on half a grid step (exactly, or only
// after their rounding to 53 bits), subnormal numerator values and zeros
// of either sign.
std::vector<time_case> subnormal_cases() {
  std::mt19937_64 random(2026);
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  std::vector<time_case> cases = decay_cases();
  for (const std::size_t order : {1, 2, 7, 20, 32, 33, 40}) {
    const std::string suffix = "_order_" + std::to_string(order);
    cases.push_back({"near_circle" + suffix,
                     {0x1p-1060, -0x1p-1062},
                     feedback_with_poles(random, order, 0.995, 0.999),
                     2500});
    cases.push_back({"growth" + suffix,
                     {smallest, 3 * smallest},
                     feedback_with_poles(random, order, 1.3, 1.4),
                     2500});
    cases.push_back({"subnormal_numerator" + suffix, odd_subnormals(random, 1500),
                     feedback_with_poles(random, order, 0.3, 0.9), 1600});
    // Among subnormal numerator values, now and then one just past them,
    // where the sum is rounded and its order counts, right after outputs
    // that are small enough for exact sums.
    std::vector<double> jumps = odd_subnormals(random, 1500);
    std::uniform_real_distribution<double> past_subnormal(0x1p-1021, 0x1p-1018);
    for (std::size_t i = 40; i < jumps.size(); i += 97) {
      jumps[i] = past_subnormal(random);
    }
    cases.push_back({"numerator_past_subnormal" + suffix, jumps,
                     feedback_with_poles(random, order, 0.3, 0.6), 1600});
    // And now and then one of the largest subnormal values, whose output is
    // too large for exact sums in the samples after it.
    std::uniform_int_distribution<std::int64_t> large_multiple(std::int64_t{1} << 50,
                                                               std::int64_t{1} << 52);
    for (std::size_t i = 40; i < jumps.size(); i += 97) {
      jumps[i] = static_cast<double>(large_multiple(random) | 1) *
                 std::numeric_limits<double>::denorm_min();
    }
    cases.push_back({"large_subnormal_numerator" + suffix, jumps,
                     feedback_with_poles(random, order, 0.3, 0.6), 1600});
  }
  const std::vector<double> start{3 * smallest, -7 * smallest, 0.0, 11 * smallest};
  for (const auto &[name, a1] : std::vector<std::pair<std::string, double>>{
           {"half", 0.5},
           {"minus_half", -0.5},
           {"three_halves", 1.5},
           {"three_quarters", 0.75},
           {"half_rounded_up_to_a_tie", 0.5 + 0x1p-60},
           {"half_rounded_down_to_a_tie", 0.5 - 0x1p-60},
           {"three_halves_rounded_to_a_tie", -(1.5 + 0x1p-55)},
           {"five_halves_rounded_to_a_tie", 2.5 - 0x1p-51},
           {"at_coefficient_limit", 0x1p100},
           {"past_coefficient_limit", -0x1p101},
           {"huge", -0x1p400},
           {"largest", std::numeric_limits<double>::max()},
           {"tiny", 0x1p-1000},
           {"subnormal", smallest}}) {
    cases.push_back({"one_pole_" + name + "_start", start, {1.0, a1}, 1200});
    cases.push_back(
        {"one_pole_" + name + "_numerator", odd_subnormals(random, 1200), {1.0, a1}, 1200});
  }
  cases.push_back(
      {"ties_order_3", odd_subnormals(random, 600), {1.0, -0.5 - 0x1p-60, 1.5, -0.25}, 1200});
  cases.push_back(
      {"tiny_coefficients_near_circle", {0x1p-1030}, {1.0, -0.999, 0x1p-1000, smallest}, 2000});
  cases.push_back(
      {"small_coefficient_beside_subnormal_values", {0x1p-1060}, {1.0, -0.9, 0.0, 0x1p-80}, 2000});
  cases.push_back(
      {"large_coefficient_beside_subnormal_values", {0x1p-1060}, {1.0, -0.9, 0.0, 0x1p90}, 600});
  // Numerator values at the largest the scaled domain takes, then past it
  // and large, within blocks that start among the subnormal numbers.
  std::vector<double> jumps(1400, 0.0);
  jumps[0] = 5 * smallest;
  jumps[600] = 0x1p-400;
  jumps[700] = -0x1p-1000;
  jumps[900] = 1.0;
  cases.push_back({"numerator_jumps_out_of_range", jumps, {1.0, -0.5}, 1400});
  jumps[900] = 0x1p-399;
  cases.push_back({"numerator_just_past_range", jumps, {1.0, -0.5, 0.0625}, 1400});
  // The impulse response decays into the subnormal range and dies while
  // the step response settles at 2; a second impulse in mid-block then ends
  // the impulse response's scaled run beside the step response.
  std::vector<double> second_impulse(1301, 0.0);
  second_impulse[0] = 1.0;
  second_impulse[1300] = 1.0;
  cases.push_back({"second_impulse_beside_a_settled_step", second_impulse, {1.0, -0.5}, 1600});
  cases.push_back(
      {"negative_zeros", {-0.0, smallest, -0.0, -smallest, -0.0}, {1.0, -0.0, 0.5, -0.0}, 1200});
  cases.push_back(
      {"infinite_feedback_beside_subnormal_values", {smallest}, {1.0, -0.5, infinity}, 1200});
  cases.push_back(
      {"nan_feedback_beside_subnormal_values", {smallest}, {1.0, not_a_number, 0.5}, 1200});
  return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Subnormal, TimeRecursion, ::testing::ValuesIn(subnormal_cases()),
                         [](const auto &info) { return info.param.name; });

// The decay cases are only worth their time if the literal recursion does
// reach the subnormal numbers and spend a while among them.
TEST(TimeRecursionCases, DecaysReachTheSubnormalRange) {
  for (const auto &c : decay_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<double> x(c.n);
    std::vector<double> y(c.n);
    unit_impulse(x);
    difference_equation(c.b, c.a, x, y);
    const auto subnormal = std::count_if(y.begin(), y.end(), [](double v) {
      return v != 0.0 && std::fabs(v) < std::numeric_limits<double>::min();
    });
    EXPECT_GE(subnormal, 50);
  }
}
