// Frequency grid: the arithmetic is fixed so that every computation sees
// bit-identical frequencies.
#include "response/grid.h"

#include <cstddef>

double grid_normalised_frequency(int32_t i, double reciprocal_of_n) {
  return (static_cast<double>(i) * reciprocal_of_n) * 0.5;
}

void radian_frequency_grid(int32_t n, std::span<double> w) {
  if (n <= 0) {
    for (double &value : w) {
      value = grid_pi;
    }
    return;
  }
  const double reciprocal = 1.0 / static_cast<double>(n);
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = i < static_cast<std::size_t>(n)
               ? grid_normalised_frequency(static_cast<int32_t>(i), reciprocal) * grid_two_pi
               : grid_pi;
  }
}
