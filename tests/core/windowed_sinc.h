// A Hamming-windowed sinc lowpass, as the benchmark's long FIR filters
// are: the long arrays of the core tests whose stopband, most of the grid,
// the plain stage cannot vouch for.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

// taps coefficients, cutoff a fraction of the Nyquist frequency.
inline std::vector<double> windowed_sinc(int taps, double cutoff) {
  std::vector<double> c(static_cast<std::size_t>(taps));
  const double middle = 0.5 * (taps - 1);
  for (int k = 0; k < taps; ++k) {
    const double t = k - middle;
    const double sinc =
        t == 0.0 ? cutoff : std::sin(std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
    const double window = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * k / (taps - 1));
    c[static_cast<std::size_t>(k)] = sinc * window;
  }
  return c;
}
