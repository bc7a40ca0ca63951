// How much of a time response the plot shows by default: up to where it
// settles at its final value or in its final envelope, at least 16 samples,
// all of them when it never settles.
#include "plot_settling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

struct SettlingCase {
  const char *name;
  size_t size;
  std::function<double(size_t)> sample;
  size_t length;
};

class SettledLength : public ::testing::TestWithParam<SettlingCase> {};

TEST_P(SettledLength, EndsWhereTheResponseStaysInItsFinalBand) {
  const SettlingCase &c = GetParam();
  std::vector<double> values(c.size);
  for (size_t n = 0; n < c.size; ++n) {
    values[n] = c.sample(n);
  }
  EXPECT_EQ(settled_length(values), c.length);
}

double power(double base, size_t n) { return std::pow(base, static_cast<double>(n)); }

INSTANTIATE_TEST_SUITE_P(
    Responses, SettledLength,
    ::testing::Values(
        // 0.9^n falls below 1e-4 of its peak from n = 88 on: n = 87 is the
        // last sample outside, 88 the one after which it stays.
        SettlingCase{"Decaying", 512, [](size_t n) { return power(0.9, n); }, 89},
        // A step response settles at its final value, not at 0.
        SettlingCase{"StepToOne", 512, [](size_t n) { return 1 - power(0.9, n + 1); }, 88},
        // Below 1e-4 from n = 14: the shortest view is 16 samples.
        SettlingCase{"Fast", 512, [](size_t n) { return power(0.5, n); }, 16},
        SettlingCase{"Zero", 512, [](size_t) { return 0.0; }, 16},
        // A lasting oscillation settles in its envelope after the transient.
        SettlingCase{"OscillationAfterATransient", 512,
                     [](size_t n) { return (n % 2 == 0 ? 1.0 : -1.0) + (n == 40 ? 5.0 : 0.0); },
                     42},
        // Growth and slow decay never settle: every sample counts.
        SettlingCase{"Growing", 512, [](size_t n) { return power(1.01, n); }, 512},
        SettlingCase{"SlowDecay", 512, [](size_t n) { return power(0.999, n); }, 512},
        SettlingCase{
            "NotFinite", 512,
            [](size_t n) { return n == 300 ? std::numeric_limits<double>::infinity() : 0.0; }, 512},
        SettlingCase{
            "NaN", 512,
            [](size_t n) { return n == 500 ? std::numeric_limits<double>::quiet_NaN() : 0.0; },
            512},
        // Lists of up to 16 samples are drawn whole.
        SettlingCase{"Short", 10, [](size_t n) { return power(2, n); }, 10},
        SettlingCase{"Empty", 0, [](size_t) { return 0.0; }, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
