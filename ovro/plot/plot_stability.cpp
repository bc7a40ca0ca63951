// Saying whether a filter is stable, from its poles or its impulse response.
#include "plot_stability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double largest_size(std::span<const double> values) {
  double largest = 0;
  for (double v : values) {
    largest = std::max(largest, std::abs(v));
  }
  return largest;
}

} // namespace

std::string pole_stability(std::span<const RootMark> poles, NoteLength length) {
  // Starting from 0 gives a filter without poles the radius 0, which reads as stable.
  double radius = 0;
  for (const RootMark &pole : poles) {
    radius = std::max(radius, std::abs(pole.value));
  }
  const char *name = length == NoteLength::full ? "largest pole radius" : "pole radius";
  char text[80];
  // Tested before the comparison with 1, so that a radius a rounding inside the circle, such as 1
  // - 1e-12, is called unstable too.
  if (std::abs(radius - 1) <= unit_circle_tolerance) {
    std::snprintf(text, sizeof text, "%s 1 (on the unit circle): unstable", name);
  } else {
    std::snprintf(text, sizeof text, "%s %.6g: %s", name, radius,
                  radius > 1 ? "unstable" : "stable");
  }
  return text;
}

std::optional<std::string> impulse_stability(std::span<const double> impulse, NoteLength length) {
  const std::string name = length == NoteLength::full ? "impulse response" : "impulse";
  const size_t n = impulse.size();
  if (n < 8) {
    return std::nullopt;
  }
  // This must come before the sizes are compared: std::max(largest, NaN) returns largest, so
  // largest_size would pass over a NaN.
  const auto not_finite =
      std::find_if(impulse.begin(), impulse.end(), [](double v) { return !std::isfinite(v); });
  if (not_finite != impulse.end()) {
    const auto at = std::to_string(not_finite - impulse.begin());
    return name + " reaches " + std::string(std::isnan(*not_finite) ? "NaN" : "inf") +
           " at n = " + at + ": unstable";
  }
  // With n of at least 8 both parts hold samples; n = 40 compares the first 10 with the last 5.
  const double early = largest_size(impulse.first(n / 4));
  const double late = largest_size(impulse.last(n / 8));
  // After an early part of zeros, any nonzero late sample counts as growth; the note then gives
  // its size, since there is no ratio to form.
  if (late > growth_factor * early) {
    char text[96];
    if (early > 0) {
      std::snprintf(text, sizeof text, "impulse response grows %.3g times: unstable", late / early);
    } else {
      std::snprintf(text, sizeof text, "%s grows from 0 to %.3g: unstable", name.c_str(), late);
    }
    return text;
  }
  return name + " shows no growth in " + std::to_string(n) + " samples";
}
