// The two unwrapping passes, the phase delay and the group delay on
// hand-made phase arrays.
#include "response/grid.h"
#include "response/unwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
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
