// The difference equation from rest, a[0] taken as 1.
#include "reference_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One run from rest: step picks the unit step over the unit impulse, and the length of expected
// also sets the length of the input and the output.
struct DifferenceCase {
  std::string name;
  std::vector<double> b;
  std::vector<double> a;
  bool step;
  std::vector<double> expected;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const DifferenceCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class DifferenceEquation : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(DifferenceEquation, RunsFromRest) {
  const DifferenceCase &c = GetParam();
  // Sized from expected, so the empty_output case runs the whole path on zero samples.
  std::vector<double> x(c.expected.size());
  if (c.step) {
    unit_step(x);
  } else {
    unit_impulse(x);
  }
  // 99 occurs in no expected list, so a sample left unwritten shows up as a failure.
  std::vector<double> y(x.size(), 99.0);
  difference_equation(c.b, c.a, x, y);
  ASSERT_EQ(y.size(), c.expected.size());
  for (std::size_t i = 0; i < y.size(); ++i) {
    EXPECT_NEAR(y[i], c.expected[i], 1e-15) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DifferenceEquation,
    ::testing::Values(
        DifferenceCase{"identity_impulse", {1, 0, 0}, {1, 0, 0}, false, {1, 0, 0, 0}},
        DifferenceCase{"identity_step", {1, 0, 0}, {1, 0, 0}, true, {1, 1, 1, 1}},
        DifferenceCase{"negative_a1_feeds_back_positively",
                       {1, 0, 0},
                       {1, -0.5, 0},
                       false,
                       {1, 0.5, 0.25, 0.125, 0.0625}},
        DifferenceCase{"negative_a1_step", {1, 0, 0}, {1, -0.5, 0}, true, {1, 1.5, 1.75, 1.875}},
        DifferenceCase{"a0_is_taken_as_one", {1}, {2, -1}, false, {1, 1, 1, 1}},
        DifferenceCase{"no_denominator_passes_numerator", {1, 2, 3}, {}, false, {1, 2, 3, 0, 0}},
        DifferenceCase{"one_coefficient_denominator", {1, 2, 3}, {5}, false, {1, 2, 3, 0}},
        DifferenceCase{"numerator_longer_than_output", {1, 2, 3, 4, 5}, {1}, false, {1, 2}},
        DifferenceCase{"no_numerator_gives_zeroes", {}, {1, 0.5}, true, {0, 0, 0}},
        DifferenceCase{"single_sample_is_b0", {0.25, 0.5}, {1, 3}, true, {0.25}},
        DifferenceCase{"empty_output", {1}, {1}, true, {}}),
    [](const ::testing::TestParamInfo<DifferenceCase> &info) { return info.param.name; });

TEST(DifferenceEquationUnstable, GrowsToInfinityWithoutStopping) {
  std::vector<double> x(2000);
  unit_impulse(x);
  std::vector<double> y(x.size());
  // Here y[n] = 2 y[n-1], so y[n] is exactly 2^n. It leaves the range of doubles at sample 1024,
  // well inside the 2000 samples, and stays infinite after that.
  difference_equation(std::vector<double>{1.0}, std::vector<double>{1.0, -2.0}, x, y);
  EXPECT_EQ(y[10], 1024.0);
  EXPECT_TRUE(std::isinf(y.back()));
}

TEST(InputSequences, ImpulseIsOneThenZeroesStepIsAllOnes) {
  std::vector<double> x = {7, 7, 7};
  unit_impulse(x);
  EXPECT_EQ(x, (std::vector<double>{1, 0, 0}));
  unit_step(x);
  EXPECT_EQ(x, (std::vector<double>{1, 1, 1}));
  std::vector<double> none;
  // An empty sequence has no first element to set to 1.
  unit_impulse(none);
  EXPECT_TRUE(none.empty());
}
