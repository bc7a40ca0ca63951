// Frequency grid: the arithmetic is fixed so that every computation sees
// bit-identical frequencies.
#include "response/grid.h"

#include <algorithm>
#include <cstddef>

double grid_normalised_frequency(int32_t i, double reciprocal_of_n) {
  return (static_cast<double>(i) * reciprocal_of_n) * 0.5;
}

double grid_radian_frequency(int32_t i, int32_t n) {
  return grid_normalised_frequency(i, 1.0 / static_cast<double>(n)) * grid_two_pi;
}

void radian_frequency_grid(int32_t n, std::span<double> w) {
  if (n <= 0) {
    for (double &value : w) {
      value = grid_pi;
    }
    return;
  }
  // The grid's points in one loop without a branch, which vectorises; the
  // element beyond them after it.
  const double reciprocal = 1.0 / static_cast<double>(n);
  const std::size_t filled = std::min(w.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < filled; ++i) {
    w[i] = grid_normalised_frequency(static_cast<int32_t>(i), reciprocal) * grid_two_pi;
  }
  std::fill(w.begin() + static_cast<std::ptrdiff_t>(filled), w.end(), grid_pi);
}
