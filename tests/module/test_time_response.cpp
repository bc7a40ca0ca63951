// Impulse response (outlet 4) and step response (outlet 5) through the
// host: the difference equation from rest, a[0] taken as 1.
#include "response_fixture.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

struct TimeCase {
  std::string name;
  int64_t numpoints;
  std::vector<double> biquad;        // a list message, or empty for a dictionary
  std::vector<DictEntry> dictionary; // used when biquad is empty
  std::vector<double> impulse;
  std::vector<double> step;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const TimeCase &c, std::ostream *os) { *os << c.name; }

// Gives offset + scale * base^i for i from 0 to n - 1. For a pole at 0.5 the impulse response is
// 0.5^i and the step response its running sum, 2 - 0.5^i: 1, 1.5, 1.75 and so on.
std::vector<double> powers(double base, int n, double scale, double offset) {
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    values.push_back(offset + scale * std::pow(base, i));
  }
  return values;
}

} // namespace

class TimeResponse : public ResponseBox, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeResponse, StepThenImpulseComeFirst) {
  const TimeCase &c = GetParam();
  void *box = make_box_with_points(c.numpoints);
  connect_all(box);
  const auto lists =
      c.biquad.empty() ? lists_for_dictionary(box, c.dictionary) : lists_for(box, c.biquad);
  ASSERT_EQ(outlet_order(), six_list_order);
  {
    SCOPED_TRACE("step");
    // Lists are taken by arrival, not by outlet number: index 0 is outlet 5 and index 1 is outlet
    // 4, which the order check above has made certain.
    expect_values_near(lists[0].values, c.step, 1e-15);
  }
  {
    SCOPED_TRACE("impulse");
    expect_values_near(lists[1].values, c.impulse, 1e-15);
  }
}

// Feedback is subtracted: with a2 = 0.25, y[n] = x[n] - 0.25 y[n-2], so a single 1 gives 1, 0,
// -0.25, 0, 0.0625, and the running sum of these is the step response. The denominator {4} leaves
// the output at 1, 2, 3 without dividing by 4, although the magnitude response does use the stored
// a0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeResponse,
    ::testing::Values(
        TimeCase{"identity", 6, {1, 0, 0, 0, 0}, {}, {1, 0, 0, 0, 0, 0}, std::vector<double>(6, 1)},
        TimeCase{"negative_a1_feeds_back_positively",
                 10,
                 {1, 0, 0, -0.5, 0},
                 {},
                 powers(0.5, 10, 1, 0),
                 powers(0.5, 10, -1, 2)},
        TimeCase{"fir_smoother",
                 6,
                 {0.25, 0.5, 0.25, 0, 0},
                 {},
                 {0.25, 0.5, 0.25, 0, 0, 0},
                 {0.25, 0.75, 1, 1, 1, 1}},
        TimeCase{"second_order_feedback",
                 5,
                 {1, 0, 0, 0, 0.25},
                 {},
                 {1, 0, -0.25, 0, 0.0625},
                 {1, 1, 0.75, 0.75, 0.8125}},
        TimeCase{"one_point_is_b0", 1, {0.75, 2, 3, 0.5, 0.5}, {}, {0.75}, {0.75}},
        TimeCase{"numpoints_zero_sends_empty_lists", 0, {1, 0, 0, 0, 0}, {}, {}, {}},
        TimeCase{"one_denominator_value_gives_no_feedback",
                 5,
                 {},
                 {{"numerator", {1, 2, 3}}, {"denominator", {4}}},
                 {1, 2, 3, 0, 0},
                 {1, 3, 6, 6, 6}},
        TimeCase{"empty_denominator_gives_no_feedback",
                 2,
                 {},
                 {{"numerator", {1, 2, 3}}, {"denominator", {}}},
                 {1, 2},
                 {1, 3}},
        TimeCase{"empty_numerator_gives_zeroes",
                 3,
                 {},
                 {{"numerator", {}}, {"denominator", {1, 0.5}}},
                 {0, 0, 0},
                 {0, 0, 0}}),
    [](const ::testing::TestParamInfo<TimeCase> &info) { return info.param.name; });

TEST_F(TimeResponse, UnstableFilterRunsToTheEndAndSendsNonFiniteValues) {
  void *box = make_box_with_points(2000);
  // Poles at 2 and -2: the response grows past the largest double.
  const auto lists = lists_for(box, {1, 0, 0, 0, -4});
  ASSERT_EQ(outlet_order(), six_list_order);
  for (const SentList &s : lists) {
    ASSERT_EQ(s.values.size(), 2000u) << "outlet " << s.outlet;
  }
  const auto &impulse = lists[1].values;
  // With y[n] = x[n] + 4 y[n-2], even samples are 2^n, so sample 10 is 1024, and odd samples are 0
  // while the values stay finite.
  EXPECT_EQ(impulse[10], 1024.0);
  // The last index, 1999, is odd, so growth alone would leave a 0 here. Sample 1024 overflows to
  // infinity, and a1 = 0 times infinity is NaN, which then reaches the odd samples. Skipping
  // coefficients that are 0 would break this check.
  EXPECT_FALSE(std::isfinite(impulse.back()));
  const auto &step = lists[0].values;
  EXPECT_FALSE(std::isfinite(step.back()));

  // Poles at 2 +- 2j: once two samples are infinite, inf - inf gives NaN.
  lists_for(box, {1, 0, 0, -4, 8});
  // Only the presence of a NaN is checked, not its position, which depends on where the samples
  // overflow.
  bool has_nan = false;
  for (double v : last_from(4)) {
    has_nan = has_nan || std::isnan(v);
  }
  EXPECT_TRUE(has_nan);
  EXPECT_TRUE(console.empty());
}
