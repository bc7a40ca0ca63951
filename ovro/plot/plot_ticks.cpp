// Frequency ticks of the plots and their labels.
#include "plot_ticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>

namespace {

// Positions this close to an end of the range, relative to its width, still
// get their tick: the ends are often ticks themselves.
constexpr double end_tolerance = 1e-9;

// Labels keep at least this many characters between each other: 5.5 units
// of the page, more with the digits' true widths.
constexpr double label_gap = 0.5;

std::string tick_label(double value, bool hertz) {
  char text[32];
  if (hertz && std::abs(value) >= 1000) {
    std::snprintf(text, sizeof text, "%gk", value / 1000);
  } else {
    std::snprintf(text, sizeof text, "%g", value);
  }
  return text;
}

// Whether the labels, centred on their ticks, keep the gap between them.
bool labels_fit(const std::vector<AxisTick> &ticks, AxisRange range, double characters) {
  const double scale = characters / (range.high - range.low);
  const AxisTick *previous = nullptr;
  for (const AxisTick &tick : ticks) {
    if (tick.label.empty()) {
      continue;
    }
    if (previous != nullptr) {
      const double apart = (tick.position - previous->position) * scale;
      const double needed =
          static_cast<double>(tick.label.size() + previous->label.size()) / 2 + label_gap;
      if (apart < needed) {
        return false;
      }
    }
    previous = &tick;
  }
  return true;
}

// The ticks of a linear axis whose labelled step is step_mantissa times
// power; empty when the step cannot be counted.
std::vector<AxisTick> linear_steps(AxisRange range, bool hertz, int step_mantissa, double power) {
  const int minor_per_step = step_mantissa == 2 ? 4 : 5;
  const double minor = step_mantissa * power / minor_per_step;
  // A span near the smallest doubles has no step that can be counted.
  if (!(minor > 0) || !std::isfinite(minor)) {
    return {};
  }
  const double slack = end_tolerance * (range.high - range.low);
  std::vector<AxisTick> ticks;
  for (auto i = static_cast<long long>(std::ceil((range.low - slack) / minor));
       static_cast<double>(i) * minor <= range.high + slack; ++i) {
    const double position = static_cast<double>(i) * minor;
    ticks.push_back(
        {position, i % minor_per_step == 0 ? tick_label(position, hertz) : std::string()});
  }
  return ticks;
}

} // namespace

std::vector<AxisTick> linear_ticks(AxisRange range, bool hertz, double characters) {
  const double span = range.high - range.low;
  if (!(span > 0) || !std::isfinite(span)) {
    return {};
  }
  // About five labelled steps: 1, 2 or 5 times a power of ten, and four or
  // five minor ticks in each; larger steps while the labels crowd.
  const double rough = span / 5;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double mantissa = rough / power;
  int step_mantissa = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
  if (step_mantissa == 10) {
    step_mantissa = 1;
    power *= 10;
  }
  while (true) {
    std::vector<AxisTick> ticks = linear_steps(range, hertz, step_mantissa, power);
    // A step beyond the span labels at most one tick, which always fits.
    if (ticks.empty() || labels_fit(ticks, range, characters) || step_mantissa * power > span) {
      return ticks;
    }
    step_mantissa = step_mantissa == 1 ? 2 : step_mantissa == 2 ? 5 : 1;
    power *= step_mantissa == 1 ? 10 : 1;
  }
}

std::vector<AxisTick> log_ticks(AxisRange range, bool hertz, double characters) {
  const double span = range.high - range.low;
  if (!(span > 0) || !std::isfinite(span)) {
    return {};
  }
  const double slack = end_tolerance * span;
  const auto ticks_with = [&](std::span<const int> labelled_digits, int decade_step) {
    std::vector<AxisTick> ticks;
    for (double decade = std::floor(range.low); decade <= std::ceil(range.high); ++decade) {
      const bool labelled_decade = std::fmod(decade, decade_step) == 0;
      for (int digit = 1; digit <= 9; ++digit) {
        const double frequency = digit * std::pow(10.0, decade);
        const double position = std::log10(frequency);
        if (position < range.low - slack || position > range.high + slack) {
          continue;
        }
        const bool labelled =
            labelled_decade && std::find(labelled_digits.begin(), labelled_digits.end(), digit) !=
                                   labelled_digits.end();
        ticks.push_back({position, labelled ? tick_label(frequency, hertz) : std::string()});
      }
    }
    return ticks;
  };
  constexpr std::array<int, 3> one_two_five{1, 2, 5};
  constexpr std::array<int, 2> one_three{1, 3};
  constexpr std::array<int, 1> one{1};
  for (const std::span<const int> digits :
       {std::span<const int>(one_two_five), std::span<const int>(one_three)}) {
    std::vector<AxisTick> ticks = ticks_with(digits, 1);
    if (labels_fit(ticks, range, characters)) {
      return ticks;
    }
  }
  for (int decade_step = 1;; ++decade_step) {
    std::vector<AxisTick> ticks = ticks_with(one, decade_step);
    if (labels_fit(ticks, range, characters) || decade_step > span) {
      return ticks;
    }
  }
}

double log_axis_start(double frequency) {
  const double power = std::pow(10.0, std::floor(std::log10(frequency)));
  // The small margin keeps 0.3 from flooring to 0.2 by rounding.
  return std::floor(frequency / power * (1 + 1e-12)) * power;
}
