// The two unwrapping passes, the phase delay and the group delay on
// hand-made phase arrays, and both passes bit for bit against their literal
// element-by-element form on long arrays with many jumps.
#include "response/grid.h"
#include "response/unwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double pi = grid_pi;
constexpr double tolerance = 1e-12;

void expect_near_all(const std::vector<double> &actual, const std::vector<double> &expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
  }
}

struct PassCase {
  std::string name;
  std::vector<double> phi;
  std::vector<double> expected;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const PassCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class WholeTurnPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(WholeTurnPass, CorrectsTheRemainderAndFillsThePhaseResponse) {
  std::vector<double> phi = GetParam().phi;
  std::vector<double> response(phi.size(), 99.0);
  unwrap_whole_turns(phi, response);
  expect_near_all(response, GetParam().expected);
  expect_near_all(phi, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeTurnPass,
    ::testing::Values(
        PassCase{"exactly_plus_pi_stays", {0.0, pi, 2.0 * pi}, {0.0, pi, 2.0 * pi}},
        PassCase{"exactly_minus_pi_stays", {0.0, -pi, -2.0 * pi}, {0.0, -pi, -2.0 * pi}},
        PassCase{"just_above_pi_turns",
                 {0.0, std::nextafter(pi, 4.0)},
                 {0.0, std::nextafter(pi, 4.0) - 2.0 * pi}},
        PassCase{"just_below_minus_pi_turns",
                 {0.0, std::nextafter(-pi, -4.0)},
                 {0.0, std::nextafter(-pi, -4.0) + 2.0 * pi}},
        PassCase{"one_correction_beyond_3pi", {0.0, 3.5 * pi, 3.5 * pi}, {0.0, 1.5 * pi, 1.5 * pi}},
        PassCase{"corrections_accumulate",
                 {0.0, -0.4 * pi, -0.8 * pi, 0.8 * pi, 0.4 * pi},
                 {0.0, -0.4 * pi, -0.8 * pi, -1.2 * pi, -1.6 * pi}},
        PassCase{"single_point_is_raw", {1.25}, {1.25}}, PassCase{"empty", {}, {}}),
    [](const ::testing::TestParamInfo<PassCase> &info) { return info.param.name; });

TEST(WholeTurnPass, NaNDifferenceMeetsNeitherThreshold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> phi = {0.0, nan, 3.0};
  std::vector<double> response(3);
  unwrap_whole_turns(phi, response);
  EXPECT_EQ(response[0], 0.0);
  EXPECT_TRUE(std::isnan(response[1]));
  EXPECT_EQ(response[2], 3.0);
}

TEST(HalfTurnPass, ThresholdIsStrictlyAboveHalfPi) {
  std::vector<double> phi = {0.0, pi / 2.0, pi, pi + pi / 2.0 + 0.01};
  const std::vector<double> w = {0.0, 1.0, 2.0, 4.0};
  std::vector<double> delay(4);
  unwrap_half_turns(phi, w, delay);
  expect_near_all(phi, {0.0, pi / 2.0, pi, pi / 2.0 + 0.01});
  expect_near_all(delay, {-pi / 2.0, -pi / 2.0, -pi / 2.0, -(pi / 2.0 + 0.01) / 4.0});
}

TEST(HalfTurnPass, ElementZeroUsesPhiOneBeforeItsCorrection) {
  std::vector<double> phi = {0.0, 0.8 * pi, 0.8 * pi};
  const std::vector<double> w = {0.0, 0.5, 1.0};
  std::vector<double> delay(3);
  unwrap_half_turns(phi, w, delay);
  expect_near_all(phi, {0.0, -0.2 * pi, -0.2 * pi});
  expect_near_all(delay, {-1.6 * pi, 0.4 * pi, 0.2 * pi});
}

TEST(HalfTurnPass, OneCorrectionPerPointEvenForLargeSteps) {
  std::vector<double> phi = {0.0, 1.8 * pi};
  const std::vector<double> w = {0.0, 1.0};
  std::vector<double> delay(2);
  unwrap_half_turns(phi, w, delay);
  expect_near_all(phi, {0.0, 0.8 * pi});
}

TEST(HalfTurnPass, SinglePointGivesZeroDelayWithoutReadingBeyond) {
  // w holds the grid point and pi behind it, as the computation passes it.
  std::vector<double> phi = {2.5};
  const std::vector<double> w = {0.0, pi};
  std::vector<double> delay = {99.0};
  unwrap_half_turns(phi, w, delay);
  EXPECT_EQ(delay[0], 0.0);
  EXPECT_EQ(phi[0], 2.5);
}

TEST(GroupDelay, NegatedPhaseStepOverFrequencyStepWithElementZeroRepeatingOne) {
  const std::vector<double> phi = {0.0, -0.5, -1.5, -1.5};
  const std::vector<double> w = {0.0, 0.25, 0.5, 1.0};
  std::vector<double> delay(4, 99.0);
  group_delay(phi, w, delay);
  expect_near_all(delay, {2.0, 2.0, 4.0, 0.0});
  EXPECT_EQ(delay[0], delay[1]);
}

TEST(GroupDelay, SinglePointIsZeroAndEmptyIsUntouched) {
  std::vector<double> delay = {99.0};
  group_delay(std::vector<double>{1.0}, std::vector<double>{0.0, pi}, delay);
  EXPECT_EQ(delay[0], 0.0);
  std::vector<double> empty;
  group_delay(empty, std::vector<double>{pi}, empty);
  EXPECT_TRUE(empty.empty());
}

namespace {

// The passes as written out: at every element in turn, the difference to
// the element before as it stands, and a correction of the whole remainder.
void literal_pass(std::vector<double> &phi, double threshold, double step) {
  for (std::size_t l = 1; l < phi.size(); ++l) {
    const double d = phi[l] - phi[l - 1];
    if (d > threshold || d < -threshold) {
      for (std::size_t j = l; j < phi.size(); ++j) {
        phi[j] += d > threshold ? -step : step;
      }
    }
  }
}

// Raw phases of n points: a slow drift with jumps of either sign past both
// thresholds, values exactly at them, and a NaN.
std::vector<double> jumping_phase(std::size_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> drift(-0.3, 0.3);
  std::uniform_int_distribution<int> kind(0, 19);
  std::vector<double> phi(n);
  double value = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind(random)) {
    case 0:
      value += 1.9 * pi;
      break;
    case 1:
      value -= 3.7 * pi;
      break;
    case 2:
      value += 0.6 * pi;
      break;
    case 3:
      value = i > 0 ? phi[i - 1] + pi / 2.0 : value;
      break;
    default:
      value += drift(random);
    }
    phi[i] = value;
  }
  if (n > 40) {
    phi[n / 3] = std::numeric_limits<double>::quiet_NaN();
  }
  return phi;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

TEST(UnwrapPasses, GiveTheLiteralPassesBitForBit) {
  for (const std::size_t n : {2, 3, 5, 8, 9, 513, 4099}) {
    SCOPED_TRACE(n);
    const std::vector<double> raw = jumping_phase(n, n);
    std::vector<double> w(n + 1);
    radian_frequency_grid(static_cast<int32_t>(n), w);
    std::vector<double> phi = raw;
    std::vector<double> response(n, 99.0);
    std::vector<double> delay(n, 99.0);
    unwrap_whole_turns(phi, response);
    std::vector<double> expected = raw;
    literal_pass(expected, pi, 2.0 * pi);
    EXPECT_TRUE(same_bits(phi, expected));
    EXPECT_TRUE(same_bits(response, expected));
    const double first_delay = -(phi[1] / w[1]);
    unwrap_half_turns(phi, w, delay);
    literal_pass(expected, pi / 2.0, pi);
    EXPECT_TRUE(same_bits(phi, expected));
    std::vector<double> expected_delay(n);
    for (std::size_t m = 1; m < n; ++m) {
      expected_delay[m] = -(expected[m] / w[m]);
    }
    expected_delay[0] = first_delay;
    EXPECT_TRUE(same_bits(delay, expected_delay));
  }
}
