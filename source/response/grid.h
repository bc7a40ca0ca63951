// The frequency grid on which magnitude and phase are evaluated: N points
// from 0 up to, not including, half the sample rate.
#pragma once

#include <cstdint>
#include <span>

inline constexpr double grid_pi = 3.141592653589793;
inline constexpr double grid_two_pi = 6.283185307179586;
inline constexpr double grid_half_pi = 1.5707963267948966;

// f_i = (i * (1/N)) * 0.5 cycles per sample, for point i of N.
double grid_normalised_frequency(int32_t i, double reciprocal_of_n);

// Fills w[i] = f_i * 2pi for the first n elements; an element beyond them
// (the phase computation takes n + 1) is set to pi, half the sample rate.
void radian_frequency_grid(int32_t n, std::span<double> w);
