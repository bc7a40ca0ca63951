// (1 - z^-m)^k as coefficients, the comb powers that the core tests use
// for deep zeroes on the unit circle: zeroes of multiplicity k at every
// w = 2 pi q / m, within 1e-16 of the grid points i where i m is a
// multiple of 2N.
#pragma once

#include <cstddef>
#include <vector>

inline std::vector<double> comb_power(int m, int k) {
  std::vector<double> c{1.0};
  for (int j = 0; j < k; ++j) {
    std::vector<double> next(c.size() + static_cast<std::size_t>(m), 0.0);
    for (std::size_t i = 0; i < c.size(); ++i) {
      next[i] += c[i];
      next[i + static_cast<std::size_t>(m)] -= c[i];
    }
    c = next;
  }
  return c;
}
