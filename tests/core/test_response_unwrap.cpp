// The unwrapping sweep's two rules, the phase delay and the group delay on
// hand-made phase arrays; both rules against their literal
// element-by-element form in 113-bit arithmetic on long arrays with many
// jumps: the same decisions, the same counts, each value within half an ulp
// (and a hair) of the raw phase plus its turns; and the sweep against the
// three passes it replaced (unwrap_two_pass.h), bit for bit through every
// entry of the kernel table, on arrays made to meet both rules at once, the
// thresholds exactly, NaN and infinities.
#include "response/grid.h"
#include "response/grid_kernels.h"
#include "response/unwrap.h"
#include "unwrap_two_pass.h"

#include <quadmath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using quad = __float128;

constexpr double pi = grid_pi;
// pi to 113 bits, from its three leading doubles.
const quad pi_quad = quad{grid_pi} + quad{1.2246467991473532e-16} + quad{-2.9947698097183397e-33};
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

struct UnwrapRun {
  std::vector<double> response;
  std::vector<double> phase_delay;
  std::vector<double> group;
};

// The sweep on phi, every output first filled with 99.
UnwrapRun unwrap_all(const std::vector<double> &phi, const std::vector<double> &w) {
  const std::size_t n = phi.size();
  UnwrapRun run{std::vector<double>(n, 99.0), std::vector<double>(n, 99.0),
                std::vector<double>(n, 99.0)};
  unwrap_phase_group(phi, w, run.response, run.phase_delay, run.group);
  return run;
}

// The half turns that phase holds beyond the raw phi, read back as the
// nearest whole number: the counts of the rules that phase stands under.
double counts_of(double phase, double phi) { return std::rint((phase - phi) / pi); }

// The counts of both rules, from the phase delay -phase[m] / w[m]; element 0
// is never corrected.
std::vector<double> final_counts(const std::vector<double> &phi, const std::vector<double> &w,
                                 const UnwrapRun &run) {
  std::vector<double> counts(phi.size(), 0.0);
  for (std::size_t m = 1; m < phi.size(); ++m) {
    counts[m] = counts_of(-run.phase_delay[m] * w[m], phi[m]);
  }
  return counts;
}

// A grid of n points with pi after it.
std::vector<double> grid_of(std::size_t n) {
  std::vector<double> w(n + 1);
  radian_frequency_grid(static_cast<int32_t>(n), w);
  return w;
}

} // namespace

class WholeTurnPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(WholeTurnPass, FillsThePhaseResponseAndLeavesTheRawPhase) {
  const std::vector<double> phi = GetParam().phi;
  const UnwrapRun run = unwrap_all(phi, grid_of(phi.size()));
  expect_near_all(run.response, GetParam().expected);
  for (std::size_t i = 0; i < phi.size(); ++i) {
    const double half_turns = counts_of(run.response[i], phi[i]);
    EXPECT_EQ(unwrap_turned_phase(phi[i], half_turns), run.response[i]) << "element " << i;
    EXPECT_EQ(std::fmod(half_turns, 2.0), 0.0) << "element " << i;
  }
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
  const std::vector<double> phi = {0.0, nan, 3.0};
  const std::vector<double> response = unwrap_all(phi, grid_of(3)).response;
  EXPECT_EQ(response[0], 0.0);
  EXPECT_TRUE(std::isnan(response[1]));
  EXPECT_EQ(response[2], 3.0);
}

TEST(WholeTurnPass, NegativeZeroWithoutTurnsStaysNegativeZero) {
  const std::vector<double> phi = {-0.0, -0.0, 0.5};
  const std::vector<double> response = unwrap_all(phi, grid_of(3)).response;
  EXPECT_TRUE(std::signbit(response[0]));
  EXPECT_TRUE(std::signbit(response[1]));
}

TEST(TurnedPhase, CarriesPiBeyondDouble) {
  // The rounded 2pi times k lies up to a fifth of an ulp from k exact
  // turns: the turned phase is the exact value rounded, where the product
  // by the rounded 2pi is not always.
  int naive_differs = 0;
  for (double m = 2.0; m <= 20000.0; m += 2.0) {
    const quad exact = quad{0.25} + quad{m} * pi_quad;
    ASSERT_EQ(unwrap_turned_phase(0.25, m), static_cast<double>(exact)) << m;
    ASSERT_EQ(unwrap_turned_phase(0.25, -m), static_cast<double>(quad{0.25} - quad{m} * pi_quad))
        << m;
    naive_differs += unwrap_turned_phase(0.25, m) != 0.25 + (m / 2.0) * (2.0 * pi) ? 1 : 0;
  }
  EXPECT_GT(naive_differs, 0);
}

// The half-turn rule's cases have no step beyond pi, so that it sees the
// raw phase.
TEST(HalfTurnPass, ThresholdIsStrictlyAboveHalfPi) {
  const std::vector<double> phi = {0.0, pi / 2.0, pi, pi + pi / 2.0 + 0.01};
  const std::vector<double> w = {0.0, 1.0, 2.0, 4.0};
  const UnwrapRun run = unwrap_all(phi, w);
  EXPECT_EQ(final_counts(phi, w, run), (std::vector<double>{0.0, 0.0, 0.0, -1.0}));
  expect_near_all(run.phase_delay, {-pi / 2.0, -pi / 2.0, -pi / 2.0, -(pi / 2.0 + 0.01) / 4.0});
}

TEST(HalfTurnPass, ElementZeroUsesPhiOneBeforeItsCorrection) {
  const std::vector<double> phi = {0.0, 0.8 * pi, 0.8 * pi};
  const std::vector<double> w = {0.0, 0.5, 1.0};
  const UnwrapRun run = unwrap_all(phi, w);
  EXPECT_EQ(final_counts(phi, w, run), (std::vector<double>{0.0, -1.0, -1.0}));
  expect_near_all(run.phase_delay, {-1.6 * pi, 0.4 * pi, 0.2 * pi});
}

// The raw step -6 from element 0 to 1 is a whole turn up (half turns 0
// then 2); across it the phase moves by 2 pi - 6, below pi/2, so the
// half-turn pass adds nothing there or after.
TEST(HalfTurnPass, TakesAWholeTurnBetweenTheFirstTwoElementsAcrossIt) {
  const std::vector<double> phi = {3.0, -3.0, -2.9};
  const std::vector<double> w = {0.0, 1.0, 2.0};
  const UnwrapRun run = unwrap_all(phi, w);
  EXPECT_EQ(final_counts(phi, w, run), (std::vector<double>{0.0, 2.0, 2.0}));
  expect_near_all(run.response, {3.0, 2.0 * pi - 3.0, 2.0 * pi - 2.9});
  expect_near_all(run.phase_delay, {-(2.0 * pi - 3.0), -(2.0 * pi - 3.0), -(2.0 * pi - 2.9) / 2.0});
}

TEST(HalfTurnPass, OneCorrectionPerPointEvenForLargeSteps) {
  // 3.8 pi: one turn leaves 1.8 pi to the half-turn rule, one half turn
  // 0.8 pi.
  const std::vector<double> phi = {0.0, 3.8 * pi};
  const std::vector<double> w = {0.0, 1.0};
  const UnwrapRun run = unwrap_all(phi, w);
  EXPECT_EQ(final_counts(phi, w, run), (std::vector<double>{0.0, -3.0}));
  expect_near_all(run.response, {0.0, 1.8 * pi});
}

TEST(HalfTurnPass, SinglePointGivesZeroDelayWithoutReadingBeyond) {
  // w holds the grid point and pi behind it, as the computation passes it.
  const std::vector<double> phi = {2.5};
  const std::vector<double> w = {0.0, pi};
  const UnwrapRun run = unwrap_all(phi, w);
  EXPECT_EQ(run.phase_delay[0], 0.0);
  EXPECT_EQ(run.group[0], 0.0);
}

TEST(GroupDelay, NegatedPhaseStepOverFrequencyStepWithElementZeroRepeatingOne) {
  const std::vector<double> phi = {0.0, -0.5, -1.5, -1.5};
  const std::vector<double> w = {0.0, 0.25, 0.5, 1.0};
  const std::vector<double> delay = unwrap_all(phi, w).group;
  expect_near_all(delay, {2.0, 2.0, 4.0, 0.0});
  EXPECT_EQ(delay[0], delay[1]);
}

TEST(GroupDelay, TakesTheTurnsBetweenNeighbours) {
  // Raw phases 0.1 and -0.1 + 2pi, the second taken one turn down: a step
  // of -0.2, not the raw 2pi - 0.2.
  const std::vector<double> phi = {0.1, 2.0 * pi - 0.1};
  const std::vector<double> w = {0.0, 0.5};
  const UnwrapRun run = unwrap_all(phi, w);
  EXPECT_EQ(final_counts(phi, w, run), (std::vector<double>{0.0, -2.0}));
  EXPECT_NEAR(run.group[1], 0.4, 1e-15);
}

TEST(GroupDelay, SinglePointIsZeroAndEmptyIsUntouched) {
  EXPECT_EQ(unwrap_all({1.0}, {0.0, pi}).group, (std::vector<double>{0.0}));
  std::vector<double> empty;
  unwrap_phase_group(empty, std::vector<double>{pi}, empty, empty, empty);
  EXPECT_TRUE(empty.empty());
}

namespace {

// The rules as written out, one pass each, in 113-bit arithmetic with pi to 113 bits: at
// every element in turn, the difference to the element before as it
// stands, rounded once to double for the decision as the passes round it,
// and a correction of the whole remainder. counts receives each element's
// half turns.
void literal_pass(std::vector<quad> &phase, std::vector<double> &counts, double threshold,
                  double step) {
  for (std::size_t l = 1; l < phase.size(); ++l) {
    const auto d = static_cast<double>(phase[l] - phase[l - 1]);
    if (d > threshold || d < -threshold) {
      const double turn = d > threshold ? -step : step;
      for (std::size_t j = l; j < phase.size(); ++j) {
        phase[j] += quad{turn} * pi_quad;
        counts[j] += turn;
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

// Within ulps units in the last place of value from the exact value; NaN
// where the exact value is NaN.
void expect_within(double value, quad exact, double ulps, std::size_t element) {
  if (isnanq(exact)) {
    EXPECT_TRUE(std::isnan(value)) << "element " << element;
    return;
  }
  const quad ulp = std::nextafter(std::fabs(value), 1e300) - std::fabs(value);
  EXPECT_LE(fabsq(value - exact), ulp * ulps) << "element " << element;
}

} // namespace

TEST(UnwrapPasses, MakeTheLiteralDecisionsWithOneRoundingAnElement) {
  for (const std::size_t n : {2, 3, 5, 8, 9, 513, 4099}) {
    SCOPED_TRACE(n);
    const std::vector<double> raw = jumping_phase(n, n);
    const std::vector<double> w = grid_of(n);
    const UnwrapRun run = unwrap_all(raw, w);
    const std::vector<double> half_turns = final_counts(raw, w, run);
    std::vector<quad> phase(raw.begin(), raw.end());
    std::vector<double> counts(n, 0.0);
    literal_pass(phase, counts, pi, 2.0);
    // Half an ulp, and 2^-20 of one for the rounding of the small terms.
    for (std::size_t l = 0; l < n; ++l) {
      expect_within(run.response[l], phase[l], 0.5 + 0x1p-20, l);
    }
    const quad first_phase = phase[1];
    literal_pass(phase, counts, pi / 2.0, 1.0);
    bool same_counts = true;
    for (std::size_t l = 0; l < n; ++l) {
      same_counts &= std::isnan(raw[l]) || half_turns[l] == counts[l];
    }
    EXPECT_TRUE(same_counts);
    // The delays round the phase, then the quotient (and the reciprocal):
    // within one and a half ulps, two for the group delay.
    expect_within(run.phase_delay[0], -(first_phase / w[1]), 1.5 + 0x1p-20, 0);
    for (std::size_t m = 1; m < n; ++m) {
      expect_within(run.phase_delay[m], -(phase[m] / w[m]), 1.5 + 0x1p-20, m);
    }
    for (std::size_t q = 1; q < n; ++q) {
      expect_within(run.group[q], -(phase[q] - phase[q - 1]) / (w[q] - w[q - 1]), 2.0 + 0x1p-20, q);
    }
    EXPECT_EQ(run.group[0], run.group[1]);
  }
}

namespace {

const double infinity = std::numeric_limits<double>::infinity();
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The three passes of unwrap_two_pass.h on phi, every output first filled
// with 99.
UnwrapRun three_passes(const std::vector<double> &phi, const std::vector<double> &w) {
  const std::size_t n = phi.size();
  std::vector<double> half_turns(n, 99.0);
  UnwrapRun run{std::vector<double>(n, 99.0), std::vector<double>(n, 99.0),
                std::vector<double>(n, 99.0)};
  two_pass::whole_turn_pass(phi, half_turns, run.response);
  two_pass::half_turn_pass(phi, half_turns, w, run.phase_delay);
  two_pass::group_delay(phi, half_turns, w, run.group);
  return run;
}

// The sweep through every entry of the kernel table and the three passes
// on phi give the same bits in every element of every list, a NaN's
// included.
void expect_same_bits(const std::vector<double> &phi) {
  const std::vector<double> w = grid_of(phi.size());
  const UnwrapRun passes = three_passes(phi, w);
  const auto same = [&](const char *list, const std::vector<double> &a,
                        const std::vector<double> &b) {
    ASSERT_EQ(a.size(), b.size()) << list;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i]))
          << list << " element " << i << ": " << a[i] << " against " << b[i];
    }
  };
  for (const grid_kernels &entry : grid_kernel_table()) {
    SCOPED_TRACE(entry.name);
    grid_kernels_force(&entry);
    const UnwrapRun sweep = unwrap_all(phi, w);
    grid_kernels_force(nullptr);
    same("phase response", sweep.response, passes.response);
    same("phase delay", sweep.phase_delay, passes.phase_delay);
    same("group delay", sweep.group, passes.group);
  }
}

// Raw phase steps at the rules' edges: the thresholds exactly and an ulp
// beyond, steps that take a whole turn and leave a half-turn jump, or leave
// pi/2 within an ulp, and steps of several turns.
const std::vector<double> edge_steps = {
    pi,
    std::nextafter(pi, 4.0),
    std::nextafter(pi, 0.0),
    pi / 2.0,
    std::nextafter(pi / 2.0, 4.0),
    std::nextafter(pi / 2.0, 0.0),
    1.4 * pi,
    1.6 * pi,
    2.0 * pi,
    2.0 * pi + pi / 2.0,
    2.0 * pi + std::nextafter(pi / 2.0, 4.0),
    3.0 * pi,
    3.8 * pi,
};

// n raw phases: a drift, and with a chance of one in event_rate a step of
// edge_steps of either sign, a jump to a multiple of pi/2 (from which the
// next such jump is often a threshold exactly), or one of NaN, +-inf and
// +-0.0.
std::vector<double> edge_phase(std::size_t n, uint64_t seed, int event_rate) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> event(0, event_rate - 1);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<std::size_t> step(0, edge_steps.size() - 1);
  std::uniform_int_distribution<int> quarter(-8, 8);
  std::uniform_int_distribution<int> special(0, 4);
  std::uniform_real_distribution<double> drift(-0.2, 0.2);
  const double specials[] = {not_a_number, infinity, -infinity, 0.0, -0.0};
  std::vector<double> phi(n);
  double value = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (event(random) != 0) {
      value += drift(random);
    } else {
      switch (kind(random)) {
      case 0:
        value += edge_steps[step(random)];
        break;
      case 1:
        value -= edge_steps[step(random)];
        break;
      case 2:
        value = quarter(random) * (pi / 2.0);
        break;
      default:
        phi[i] = specials[special(random)];
        continue;
      }
    }
    phi[i] = value;
  }
  return phi;
}

struct BitsCase {
  std::string name;
  std::vector<double> phi;
};

void PrintTo(const BitsCase &c, std::ostream *os) { *os << c.name; }

// 1100 points of drift with one jump just beyond pi at each of the given
// elements: events at the edges of the sweep's blocks (which start at
// element 1 and after each event) and after the last whole block.
std::vector<double> jumps_at(std::initializer_list<std::size_t> elements) {
  std::vector<double> phi(1100);
  for (std::size_t i = 1; i < phi.size(); ++i) {
    phi[i] = phi[i - 1] +
             (std::find(elements.begin(), elements.end(), i) != elements.end() ? 1.1 * pi : 0.001);
  }
  return phi;
}

} // namespace

class SweepAgainstThreePasses : public ::testing::TestWithParam<BitsCase> {};

TEST_P(SweepAgainstThreePasses, SameBitsInEveryList) { expect_same_bits(GetParam().phi); }

INSTANTIATE_TEST_SUITE_P(
    Edges, SweepAgainstThreePasses,
    ::testing::Values(
        BitsCase{"empty", {}}, BitsCase{"one_point", {1.25}}, BitsCase{"one_nan", {not_a_number}},
        BitsCase{"one_negative_zero", {-0.0}}, BitsCase{"one_infinity", {infinity}},
        BitsCase{"two_exactly_pi", {0.0, pi}}, BitsCase{"two_exactly_minus_pi", {0.0, -pi}},
        BitsCase{"two_exactly_half_pi", {0.0, pi / 2.0}},
        BitsCase{"two_exactly_minus_half_pi", {0.0, -pi / 2.0}},
        BitsCase{"two_just_beyond_half_pi", {0.0, std::nextafter(pi / 2.0, 4.0)}},
        BitsCase{"two_just_beyond_pi_both_rules", {0.0, std::nextafter(pi, 4.0)}},
        BitsCase{"two_just_beyond_minus_pi_both_rules", {0.0, std::nextafter(-pi, -4.0)}},
        BitsCase{"two_both_rules_up", {0.0, 1.4 * pi}},
        BitsCase{"two_both_rules_down", {0.0, -1.4 * pi}},
        BitsCase{"two_both_rules_beyond_three_pi", {0.0, 3.8 * pi}},
        BitsCase{"two_turn_leaves_half_pi", {0.0, 2.0 * pi + pi / 2.0}},
        BitsCase{"two_turn_leaves_minus_half_pi", {0.0, -2.0 * pi - pi / 2.0}},
        BitsCase{"negative_zeros", {-0.0, -0.0, -0.0}},
        BitsCase{"zero_then_negative_zero", {0.0, -0.0, 0.5}},
        BitsCase{"infinity_between", {0.0, 1.0, infinity, 2.0, 3.0}},
        BitsCase{"infinities_of_both_signs",
                 {0.0, infinity, -infinity, 0.0, -infinity, infinity, 1.0}},
        BitsCase{"nan_between_jumps", {0.0, 3.0, not_a_number, -3.0, 0.5, 2.5}},
        BitsCase{"nan_first", {not_a_number, 0.0, 3.5, 3.5}},
        BitsCase{"alternating_pi", {pi, -pi, pi, -pi, pi, -pi, pi}},
        BitsCase{"half_turn_at_every_element",
                 {0.0, 0.6 * pi, 1.2 * pi, 1.8 * pi, 2.4 * pi, 3.0 * pi, 3.6 * pi, 4.2 * pi,
                  4.8 * pi, 5.4 * pi, 6.0 * pi}},
        BitsCase{"events_at_block_edges", jumps_at({8, 9, 16, 17, 511, 512, 513, 1024, 1099})},
        BitsCase{"events_in_the_first_block", jumps_at({1, 2, 7, 8, 9})}),
    [](const ::testing::TestParamInfo<BitsCase> &info) { return info.param.name; });

TEST(SweepAgainstThreePasses, SameBitsOnRandomEdges) {
  // Events at nearly every element, about one a block, and one in many
  // blocks.
  for (const int event_rate : {2, 12, 900}) {
    for (const std::size_t n : {2, 3, 9, 17, 513, 1025, 4099}) {
      for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(::testing::Message()
                     << "rate " << event_rate << " n " << n << " seed " << seed);
        expect_same_bits(edge_phase(n, seed * 7919 + n, event_rate));
      }
    }
  }
}

namespace {

struct DelayCase {
  int32_t delay;
  int32_t n;
};

void PrintTo(const DelayCase &c, std::ostream *os) { *os << "z^-" << c.delay << " N=" << c.n; }

// -K w wrapped into (-pi, pi], rounded once: the raw phase of z^-K at w as
// an exact evaluation gives it.
double wrapped_delay_phase(int32_t delay, double w) {
  const quad exact = -quad{static_cast<double>(delay)} * w;
  const quad turns = rintq(exact / (2 * pi_quad));
  return static_cast<double>(exact - turns * 2 * pi_quad);
}

} // namespace

// A pure delay z^-K has the unwrapped phase -K w exactly (its steps K pi/N
// stay below pi), so the phase response, the phase delay and the group
// delay have closed forms: the half-turn pass takes a half turn up at every
// step below -pi/2, c_q = 1 where K (w_q - w_q-1) > pi/2, C_m their sum up
// to m, and then phase delay K - C_m pi / w_m, group delay K - c_q pi /
// (w_q - w_q-1). Over thousands of turns each list stays within its share
// of 1e-10 radians of phase.
class PureDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(PureDelay, ListsMatchTheirClosedForms) {
  const DelayCase c = GetParam();
  const auto n = static_cast<std::size_t>(c.n);
  const std::vector<double> w = grid_of(n);
  std::vector<double> raw(n);
  for (std::size_t i = 0; i < n; ++i) {
    raw[i] = wrapped_delay_phase(c.delay, w[i]);
  }
  const UnwrapRun run = unwrap_all(raw, w);
  const quad k = c.delay;
  constexpr double phase_tolerance = 1e-10;
  double worst_phase = 0.0;
  double worst_delay = 0.0;
  double worst_group = 0.0;
  quad half_turns = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const quad exact_phase = -k * w[i];
    worst_phase = std::max(worst_phase, static_cast<double>(fabsq(run.response[i] - exact_phase)));
    if (i == 0) {
      continue;
    }
    const quad step = k * (quad{w[i]} - w[i - 1]);
    const quad turn = step > pi_quad / 2 ? 1 : 0;
    half_turns += turn;
    const quad exact_delay = k - half_turns * pi_quad / w[i];
    const quad exact_group = k - turn * pi_quad / (quad{w[i]} - w[i - 1]);
    // Relative to what an error of the phase tolerance makes of each.
    worst_delay =
        std::max(worst_delay, static_cast<double>(fabsq(run.phase_delay[i] - exact_delay) * w[i] /
                                                  phase_tolerance));
    worst_group =
        std::max(worst_group, static_cast<double>(fabsq(run.group[i] - exact_group) *
                                                  (w[i] - w[i - 1]) / (2 * phase_tolerance)));
  }
  EXPECT_LE(worst_phase, phase_tolerance);
  EXPECT_LE(worst_delay, 1.0);
  EXPECT_LE(worst_group, 1.0);
  // Element 0 of the phase delay is element 1's before the half-turn pass.
  EXPECT_LE(static_cast<double>(fabsq(run.phase_delay[0] - k) * w[1]), phase_tolerance);
  EXPECT_EQ(run.group[0], run.group[1]);
  char worst[96];
  std::snprintf(worst, sizeof worst, "phase %.3g rad, delays %.3g and %.3g of their share",
                worst_phase, worst_delay, worst_group);
  RecordProperty("worst_errors", worst);
}

INSTANTIATE_TEST_SUITE_P(Delays, PureDelay,
                         ::testing::Values(DelayCase{1, 32767}, DelayCase{1000, 30000},
                                           DelayCase{3000, 30000}, DelayCase{10000, 30000},
                                           DelayCase{16383, 32767}, DelayCase{19999, 30000},
                                           DelayCase{32766, 32767}),
                         [](const ::testing::TestParamInfo<DelayCase> &info) {
                           return "z" + std::to_string(info.param.delay) + "_n" +
                                  std::to_string(info.param.n);
                         });
