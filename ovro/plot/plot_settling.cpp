// Finding how much of a time response a plot shows by default.
#include "plot_settling.h"

#include <algorithm>
#include <cmath>

namespace {

struct Band {
  double middle = 0;
  double half_width = 0;
};

Band band_of(std::span<const double> values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  // Each end is halved before the sum or difference, so that ends near the largest double do not
  // overflow: -1e308 and 1e308 give a half width of 1e308.
  return {*low / 2 + *high / 2, *high / 2 - *low / 2};
}

// How far the values reach from the middle.
double reach(std::span<const double> values, double middle) {
  double largest = 0;
  for (double v : values) {
    largest = std::max(largest, std::abs(v - middle));
  }
  return largest;
}

} // namespace

size_t settled_length(std::span<const double> values) {
  const size_t n = values.size();
  if (n <= fewest_drawn_samples) {
    return n;
  }
  double peak = 0;
  for (double v : values) {
    if (!std::isfinite(v)) {
      return n;
    }
    peak = std::max(peak, std::abs(v));
  }
  const double tolerance = settled_tolerance * peak;
  const size_t quarter = n / 4;
  // n is at least 17 here, so neither quarter is empty.
  const Band last = band_of(values.subspan(n - quarter));
  // Measured from the last quarter's middle, so that a drift counts as well as a change of
  // amplitude.
  const double third = reach(values.subspan(n - 2 * quarter, quarter), last.middle);
  if (std::abs(third - last.half_width) > tolerance) {
    return n;
  }
  size_t length = fewest_drawn_samples;
  for (size_t i = n; i-- > 0;) {
    if (std::abs(values[i] - last.middle) > last.half_width + tolerance) {
      // Sample i is the last one outside: i + 1 samples reach it and one more shows the settled
      // response, so i = 299 gives 301.
      length = std::max(length, i + 2);
      break;
    }
  }
  return std::min(length, n);
}
