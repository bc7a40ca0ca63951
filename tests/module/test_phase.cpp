// Phase response (outlet 1), phase delay (outlet 2) and group delay
// (outlet 3) through the host, checked in their order of arrival.
#include "response_fixture.h"

#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr double pi = 3.141592653589793;

// One biquad and the three lists it must give, each with numpoints values.
struct PhaseCase {
  std::string name;
  int64_t numpoints;
  std::vector<double> biquad;
  std::vector<double> phase;
  std::vector<double> phase_delay;
  std::vector<double> group_delay;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const PhaseCase &c, std::ostream *os) { *os << c.name; }

std::vector<double> filled(std::size_t n, double value) { return std::vector<double>(n, value); }

// The three phase lists among the lists of one message: group delay, phase
// delay and phase response, one after another.
void expect_phase_lists(const std::vector<SentList> &lists, std::size_t first,
                        const std::vector<double> &phase, const std::vector<double> &phase_delay,
                        const std::vector<double> &group_delay) {
  // The three lists are read at first to first + 2, so they must exist. A failed ASSERT leaves
  // only this helper, not the test that called it.
  ASSERT_GE(lists.size(), first + 3);
  EXPECT_EQ(lists[first].outlet, 3);
  EXPECT_EQ(lists[first + 1].outlet, 2);
  EXPECT_EQ(lists[first + 2].outlet, 1);
  {
    SCOPED_TRACE("group delay");
    expect_values_near(lists[first].values, group_delay, 1e-12);
  }
  {
    SCOPED_TRACE("phase delay");
    expect_values_near(lists[first + 1].values, phase_delay, 1e-12);
  }
  {
    SCOPED_TRACE("phase response");
    expect_values_near(lists[first + 2].values, phase, 1e-12);
  }
}

} // namespace

class Phase : public ResponseBox, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(Phase, SendsGroupDelayPhaseDelayPhase) {
  const PhaseCase &c = GetParam();
  void *box = make_box_with_points(c.numpoints);
  const auto lists = lists_for(box, c.biquad);
  ASSERT_EQ(outlet_order(), six_list_order);
  // Step and impulse response arrive first, at 0 and 1, so the phase lists start at 2.
  expect_phase_lists(lists, 2, c.phase, c.phase_delay, c.group_delay);
}

// Phase delay is -phase/w, and group delay is the negative slope of the phase. Point 0 has w = 0
// and takes the quotient of point 1: for the negated identity on four points, -pi / (pi/4) = -4.
// The phase list loses whole turns only: for two samples of delay the fourth value, 0.8 pi as an
// angle, becomes -1.2 pi. A step of 0.8 pi stays in it, yet the delays do not show the half turn
// behind it: (pi - 0.4 pi) / (0.6 pi) = 1. A single point has no neighbour, and its delays are 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Phase,
    ::testing::Values(
        PhaseCase{"delay_of_one_sample",
                  5,
                  {0, 1, 0, 0, 0},
                  {0, -0.2 * pi, -0.4 * pi, -0.6 * pi, -0.8 * pi},
                  filled(5, 1.0),
                  filled(5, 1.0)},
        PhaseCase{"delay_of_two_samples_unwrapped_by_whole_turns",
                  5,
                  {0, 0, 1, 0, 0},
                  {0, -0.4 * pi, -0.8 * pi, -1.2 * pi, -1.6 * pi},
                  filled(5, 2.0),
                  filled(5, 2.0)},
        PhaseCase{"step_of_0_8pi_stays_in_phase_not_in_delays",
                  5,
                  {1, 0, 1, 0, 0},
                  {0, -0.2 * pi, -0.4 * pi, 0.4 * pi, 0.2 * pi},
                  filled(5, 1.0),
                  filled(5, 1.0)},
        PhaseCase{
            "double_zero_at_point_0",
            8,
            {1, -2, 1, 0, 0},
            {0, 7 * pi / 8, 6 * pi / 8, 5 * pi / 8, 4 * pi / 8, 3 * pi / 8, 2 * pi / 8, pi / 8},
            {-7, 1, 1, 1, 1, 1, 1, 1},
            filled(8, 1.0)},
        PhaseCase{"negated_identity",
                  4,
                  {-1, 0, 0, 0, 0},
                  filled(4, pi),
                  {-4, -4, -2, -4.0 / 3.0},
                  filled(4, 0.0)},
        PhaseCase{"identity", 6, {1, 0, 0, 0, 0}, filled(6, 0.0), filled(6, 0.0), filled(6, 0.0)},
        PhaseCase{"one_point_has_zero_delays", 1, {-1, 0, 0, 0, 0}, {pi}, {0.0}, {0.0}},
        PhaseCase{"one_point_delay_filter", 1, {0, 1, 0, 0, 0}, {0.0}, {0.0}, {0.0}},
        PhaseCase{"numpoints_zero_sends_three_empty_lists", 0, {0, 1, 0, 0, 0}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<PhaseCase> &info) { return info.param.name; });

TEST_F(Phase, ZeroPoleFormMatchesTheSameFilterAsCoefficientsWhateverTheGain) {
  void *reference = make_box_with_points(6);
  const auto expected = lists_for(reference, {1, 1, 0, -0.5, 0});
  ASSERT_EQ(expected.size(), 6u);

  // A negative gain would turn the phase by pi if it were counted. The expected lists are the same
  // for all three gains, so the phase comes from zeroes and poles alone.
  for (double gain : {3.0, -3.0, 0.5}) {
    SCOPED_TRACE(gain);
    void *box = make_box_with_points(6);
    connect_all(box);
    const auto lists = lists_for_dictionary(
        box, {{"gain", {gain}, false}, {"zeroes", {-1, 0}}, {"poles", {0.5, 0}}});
    ASSERT_EQ(record(box)->zpk_mode, 1);
    ASSERT_EQ(lists.size(), 6u);
    // The reference lists are in order of arrival, group delay first, while the helper takes the
    // phase first; hence the indices 4, 3, 2.
    expect_phase_lists(lists, 2, expected[4].values, expected[3].values, expected[2].values);
    delete_box(box);
  }
}

TEST_F(Phase, ZeroPoleFormWithoutPolesIsZeroEverywhere) {
  void *box = make_box_with_points(5);
  connect_all(box);
  const auto lists =
      lists_for_dictionary(box, {{"gain", {2}, false}, {"zeroes", {0.5, 0.5}}, {"poles", {}}});
  ASSERT_EQ(lists.size(), 6u);
  // The zero at 0.5+0.5j has no pole beside it and does not enter, so no phase is left.
  expect_phase_lists(lists, 2, filled(5, 0.0), filled(5, 0.0), filled(5, 0.0));
}

TEST_F(Phase, NonFiniteCoefficientsAreSentWithoutCrash) {
  void *box = make_box_with_points(8);
  const auto lists = lists_for(box, {std::numeric_limits<double>::infinity(), 0, 0, 0, 0});
  ASSERT_EQ(outlet_order(), six_list_order);
  // Infinity times 0 is NaN, so the values are not compared; what must hold is that all six lists
  // arrive at full length.
  for (const SentList &s : lists) {
    EXPECT_EQ(s.values.size(), 8u);
  }
}
