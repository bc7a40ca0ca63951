// Frequency ticks of the plots and their labels.
#include "plot_ticks.h"

#include <cmath>
#include <cstdio>

namespace {

// Positions this close to an end of the range, relative to its width, still
// get their tick: the ends are often ticks themselves.
constexpr double end_tolerance = 1e-9;

std::string tick_label(double value, bool hertz) {
  char text[32];
  if (hertz && std::abs(value) >= 1000) {
    std::snprintf(text, sizeof text, "%gk", value / 1000);
  } else {
    std::snprintf(text, sizeof text, "%g", value);
  }
  return text;
}

} // namespace

std::vector<AxisTick> linear_ticks(AxisRange range, bool hertz) {
  const double span = range.high - range.low;
  if (!(span > 0) || !std::isfinite(span)) {
    return {};
  }
  // About five labelled steps: 1, 2 or 5 times a power of ten, and four or
  // five minor ticks in each.
  const double rough = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double mantissa = rough / power;
  const int step_mantissa = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
  const int minor_per_step = step_mantissa == 2 ? 4 : 5;
  const double minor = step_mantissa * power / minor_per_step;
  // A span near the smallest doubles has no step that can be counted.
  if (!(minor > 0) || !std::isfinite(minor)) {
    return {};
  }
  const double slack = end_tolerance * span;
  std::vector<AxisTick> ticks;
  for (auto i = static_cast<long long>(std::ceil((range.low - slack) / minor));
       static_cast<double>(i) * minor <= range.high + slack; ++i) {
    const double position = static_cast<double>(i) * minor;
    ticks.push_back(
        {position, i % minor_per_step == 0 ? tick_label(position, hertz) : std::string()});
  }
  return ticks;
}

std::vector<AxisTick> log_ticks(AxisRange range, bool hertz) {
  const double span = range.high - range.low;
  if (!(span > 0) || !std::isfinite(span)) {
    return {};
  }
  const double slack = end_tolerance * span;
  std::vector<AxisTick> ticks;
  for (double decade = std::floor(range.low); decade <= std::ceil(range.high); ++decade) {
    for (int digit = 1; digit <= 9; ++digit) {
      const double frequency = digit * std::pow(10.0, decade);
      const double position = std::log10(frequency);
      if (position < range.low - slack || position > range.high + slack) {
        continue;
      }
      const bool labelled = digit == 1 || digit == 2 || digit == 5;
      ticks.push_back({position, labelled ? tick_label(frequency, hertz) : std::string()});
    }
  }
  return ticks;
}

double log_axis_start(double frequency) {
  const double power = std::pow(10.0, std::floor(std::log10(frequency)));
  // The small margin keeps 0.3 from flooring to 0.2 by rounding.
  return std::floor(frequency / power * (1 + 1e-12)) * power;
}
