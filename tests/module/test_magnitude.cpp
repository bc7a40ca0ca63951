// The magnitude response on outlet 0, through the host: list messages in
// coefficient form, dictionaries for a zero denominator and zero-pole form.
#include "response_fixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Point i of n lies at i/n of half a cycle per sample, here in radians: i = 4 of 16 gives 0.25 *
// 0.5 = 0.125 cycles, or pi/4. Since i stops at n - 1, the grid starts at 0 and does not reach pi.
double grid_w(int i, int n) { return ((i * (1.0 / n)) * 0.5) * 6.283185307179586; }

std::vector<double> over_grid(int n, const std::function<double(double)> &f) {
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    values.push_back(f(grid_w(i, n)));
  }
  return values;
}

// One filter and the magnitude list it must give. An empty biquad is what selects the dictionary,
// so a case fills one of the two and leaves the other empty.
struct MagnitudeCase {
  std::string name;
  int64_t numpoints;
  std::vector<double> biquad;        // a list message, or empty for a dictionary
  std::vector<DictEntry> dictionary; // used when biquad is empty
  std::vector<double> expected;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const MagnitudeCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class Magnitude : public ResponseBox, public ::testing::WithParamInterface<MagnitudeCase> {};

TEST_P(Magnitude, SendsTheExpectedList) {
  const MagnitudeCase &c = GetParam();
  void *box = make_box_with_points(c.numpoints);
  connect_all(box);
  const auto lists =
      c.biquad.empty() ? lists_for_dictionary(box, c.dictionary) : lists_for(box, c.biquad);
  // Calling back() on an empty vector is undefined, so this must stop the test first. The case
  // with numpoints 0 passes it too, because a list is still sent there, only without values.
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.back().outlet, 0) << "magnitude comes last";
  expect_values_near(last_from(0), c.expected, 1e-13);
  EXPECT_TRUE(console.empty());
}

// Roots are pairs of real and imaginary part, so {-1, 0} is one zero at -1. In zero-pole form the
// poles set how many factors enter: without poles the result is the gain alone, and beside a
// single pole the second zero at 7+7j changes nothing. With one point only w = 0 is left, where
// the powers of z are 1 and coefficients simply add up: (1 + 2 + 3) / (1 + 0.5 + 0.25) = 6 / 1.75.
// A stored a0 of 2 does divide, giving 1 / 2 = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Magnitude,
    ::testing::Values(
        MagnitudeCase{"identity_is_one", 8, {1, 0, 0, 0, 0}, {}, std::vector<double>(8, 1.0)},
        MagnitudeCase{"two_tap_average_is_cos_half_w",
                      16,
                      {0.5, 0.5, 0, 0, 0},
                      {},
                      over_grid(16, [](double w) { return std::cos(w / 2); })},
        // On the default grid the frequencies are i/1024 cycles per sample.
        MagnitudeCase{"default_grid_steps_1_over_1024",
                      512,
                      {0.5, 0.5, 0, 0, 0},
                      {},
                      over_grid(512, [](double w) { return std::cos(w / 2); })},
        MagnitudeCase{"one_point_is_ratio_of_sums", 1, {1, 2, 3, 0.5, 0.25}, {}, {6.0 / 1.75}},
        MagnitudeCase{"resonator",
                      6,
                      {1, 0, 0, -0.9, 0.81},
                      {},
                      over_grid(6,
                                [](double w) {
                                  // Real and imaginary part of 1 - 0.9 e^(-jw) + 0.81 e^(-2jw).
                                  // The numerator is 1, so the magnitude is the reciprocal of its
                                  // length; at w = 0 that is 1 / 0.91.
                                  const double re = 1 - 0.9 * std::cos(w) + 0.81 * std::cos(2 * w);
                                  const double im = 0.9 * std::sin(w) - 0.81 * std::sin(2 * w);
                                  return 1.0 / std::sqrt(re * re + im * im);
                                })},
        MagnitudeCase{"numpoints_zero_sends_empty", 0, {1, 0, 0, 0, 0}, {}, {}},
        MagnitudeCase{"zero_denominator_is_infinite",
                      4,
                      {},
                      {{"numerator", {1, 1}}, {"denominator", {0, 0}}},
                      std::vector<double>(4, infinity)},
        MagnitudeCase{"zero_over_zero_is_nan",
                      4,
                      {},
                      {{"numerator", {0}}, {"denominator", {0, 0, 0}}},
                      std::vector<double>(4, not_a_number)},
        MagnitudeCase{"a0_enters_as_stored",
                      3,
                      {},
                      {{"numerator", {1}}, {"denominator", {2}}},
                      std::vector<double>(3, 0.5)},
        MagnitudeCase{"zero_pole_gain_times_ratio",
                      5,
                      {},
                      {{"gain", {3}, false}, {"zeroes", {-1, 0}}, {"poles", {0.5, 0}}},
                      over_grid(5,
                                [](double w) {
                                  // The roots are the distances from e^(jw) to the zero at -1 and
                                  // to the pole at 0.5. At w = 0 they are 2 and 0.5, so the first
                                  // value is 3 * 2 / 0.5 = 12.
                                  return 3.0 * std::sqrt(2 + 2 * std::cos(w)) /
                                         std::sqrt(1.25 - std::cos(w));
                                })},
        MagnitudeCase{"zero_pole_negative_gain_negates",
                      5,
                      {},
                      {{"gain", {-3}, false}, {"zeroes", {-1, 0}}, {"poles", {0.5, 0}}},
                      over_grid(5,
                                [](double w) {
                                  // The gain enters with its sign, not as an absolute value, so
                                  // this list is negative and starts at -12.
                                  return -3.0 * std::sqrt(2 + 2 * std::cos(w)) /
                                         std::sqrt(1.25 - std::cos(w));
                                })},
        MagnitudeCase{"zero_pole_without_poles_is_gain",
                      4,
                      {},
                      {{"gain", {-0.75}, false}, {"zeroes", {0.3, 0.2}}, {"poles", {}}},
                      std::vector<double>(4, -0.75)},
        MagnitudeCase{"zero_pole_extra_zeroes_unused",
                      4,
                      {},
                      {{"gain", {2}, false}, {"zeroes", {0, 0, 7, 7}}, {"poles", {0, 0}}},
                      std::vector<double>(4, 2.0)},
        MagnitudeCase{"zero_pole_fewer_zeroes_than_poles",
                      4,
                      {},
                      {{"gain", {1}, false}, {"zeroes", {}}, {"poles", {0.5, 0}}},
                      over_grid(4, [](double w) { return 1.0 / std::sqrt(1.25 - std::cos(w)); })},
        MagnitudeCase{"zero_pole_one_point",
                      1,
                      {},
                      {{"gain", {2}, false}, {"zeroes", {-1, 0}}, {"poles", {0.5, 0}}},
                      {2.0 * 2.0 / 0.5}}),
    [](const ::testing::TestParamInfo<MagnitudeCase> &info) { return info.param.name; });

TEST_F(Magnitude, OutOfRangePointCountsAreClampedForTheLists) {
  struct Case {
    int64_t numpoints;
    std::size_t sent;
  };
  // A negative count gives empty lists, 32767 is the largest count that passes unchanged, and
  // 40000 is cut down to it. All six lists are expected in each round, the empty ones included.
  for (const Case c : {Case{-3, 0}, Case{32767, 32767}, Case{40000, 32767}}) {
    SCOPED_TRACE(c.numpoints);
    void *box = make_box_with_points(c.numpoints);
    const auto lists = lists_for(box, {1, 0, 0, 0, 0});
    ASSERT_EQ(outlet_order(), six_list_order);
    for (const SentList &s : lists) {
      EXPECT_EQ(s.values.size(), c.sent) << "outlet " << s.outlet;
    }
    // The clamp applies to the lists only, so code that needs the length of a list cannot take it
    // from this field.
    EXPECT_EQ(record(box)->numpoints, c.numpoints); // the attribute keeps its value
    delete_box(box);
  }
}
