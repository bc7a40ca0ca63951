// Ticks of the frequency axes: the steps of a linear axis, every decade of a
// log axis labelled at 1, 2 and 5, fewer labels where they would touch,
// labels in k for Hz, and where a log axis starts.
#include "plot_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct TicksCase {
  const char *name;
  bool log;
  AxisRange range; // frequencies; log10 is taken for a log axis
  bool hertz;
  std::vector<std::string> labels;
  size_t ticks; // labelled and minor
  // The axis's length in tick-label characters: about a panel's.
  double characters = 45;
};

class FrequencyTicks : public ::testing::TestWithParam<TicksCase> {};

TEST_P(FrequencyTicks, LabelTheStepsInsideTheRange) {
  const TicksCase &c = GetParam();
  const AxisRange range =
      c.log ? AxisRange{std::log10(c.range.low), std::log10(c.range.high)} : c.range;
  const std::vector<AxisTick> ticks =
      c.log ? log_ticks(range, c.hertz, c.characters) : linear_ticks(range, c.hertz, c.characters);
  std::vector<std::string> labels;
  double previous = -INFINITY;
  for (const AxisTick &tick : ticks) {
    EXPECT_GT(tick.position, previous);
    previous = tick.position;
    EXPECT_GE(tick.position, range.low - 1e-9);
    EXPECT_LE(tick.position, range.high + 1e-9);
    if (!tick.label.empty()) {
      labels.push_back(tick.label);
    }
  }
  EXPECT_EQ(labels, c.labels);
  EXPECT_EQ(ticks.size(), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, FrequencyTicks,
    ::testing::Values(
        TicksCase{
            "Normalised", false, {0, 0.5}, false, {"0", "0.1", "0.2", "0.3", "0.4", "0.5"}, 26},
        TicksCase{"Hertz", false, {0, 24000}, true, {"0", "5k", "10k", "15k", "20k"}, 25},
        TicksCase{"SmallRate", false, {0, 50}, true, {"0", "10", "20", "30", "40", "50"}, 26},
        TicksCase{"StepsOfTwo", false, {0, 8}, false, {"0", "2", "4", "6", "8"}, 17},
        TicksCase{"LogHertz",
                  true,
                  {40, 24000},
                  true,
                  {"50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"},
                  // 40 to 90, 100 to 900, 1k to 9k, 10k and 20k
                  6 + 9 + 9 + 2},
        TicksCase{"LogNormalised",
                  true,
                  {0.0009, 0.5},
                  false,
                  // 0.001 and 0.002 would be 4.8 characters apart.
                  {"0.001", "0.003", "0.01", "0.03", "0.1", "0.3"},
                  1 + 9 + 9 + 5},
        TicksCase{"LogUnderADecade", true, {0.06, 0.5}, false, {"0.1", "0.2", "0.5"}, 4 + 5},
        TicksCase{"Empty", false, {1, 1}, false, {}, 0},
        // Labels that would touch are thinned, on a short axis even to
        // every other decade.
        TicksCase{"LogFourDecades",
                  true,
                  {0.0001, 0.5},
                  false,
                  {"0.0001", "0.001", "0.01", "0.1"},
                  9 + 9 + 9 + 5},
        TicksCase{
            "LogOneThree", true, {0.01, 0.5}, false, {"0.01", "0.03", "0.1", "0.3"}, 9 + 5, 25},
        TicksCase{"LogEveryOtherDecade",
                  true,
                  {1e-8, 0.5},
                  false,
                  {"1e-08", "1e-06", "0.0001", "0.01"},
                  9 * 7 + 5},
        TicksCase{"LinearNarrow", false, {0, 24000}, true, {"0", "10k", "20k"}, 13, 12}),
    [](const auto &info) { return std::string(info.param.name); });

// Spans at the ends of the double range still end their ticks.
TEST(FrequencyTicks, ExtremeSpansGiveFewTicks) {
  for (const double high : {1e-320, 1e-300, 1e300, 1.7e308}) {
    const std::vector<AxisTick> ticks = linear_ticks({0, high}, true, 45);
    EXPECT_LE(ticks.size(), 30u) << high;
    for (const AxisTick &tick : ticks) {
      EXPECT_LE(tick.position, high * (1 + 1e-9)) << high;
    }
  }
}

struct StartCase {
  double lowest;
  double start;
};

class LogAxisStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(LogAxisStart, IsTheFirstDigitOfTheLowestFrequency) {
  EXPECT_DOUBLE_EQ(log_axis_start(GetParam().lowest), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, LogAxisStart,
                         ::testing::Values(StartCase{46.875, 40}, StartCase{11.71875, 10},
                                           StartCase{1.0 / 1024, 0.0009}, StartCase{0.3, 0.3},
                                           StartCase{0.0625, 0.06}, StartCase{1000, 1000}));

} // namespace
