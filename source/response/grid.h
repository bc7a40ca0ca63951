// The frequency grid on which magnitude and phase are evaluated: N points
// from 0 up to, not including, half the sample rate.
#pragma once

#include "response/precision.h"

#include <cstdint>
#include <span>

// fl(pi), fl(2 pi) and fl(pi / 2).
inline constexpr double grid_pi = pi_high;
inline constexpr double grid_two_pi = 2.0 * pi_high;
inline constexpr double grid_half_pi = 0.5 * pi_high;

// f_i = (i * (1/N)) * 0.5 cycles per sample, for point i of N.
double grid_normalised_frequency(int32_t i, double reciprocal_of_n);

// w_i = f_i * 2pi, the grid's own radian frequency at point i of n, as
// radian_frequency_grid gives it.
double grid_radian_frequency(int32_t i, int32_t n);

// Fills w[i] = f_i * 2pi for the first n elements; an element beyond them
// (the phase computation takes n + 1) is set to pi, half the sample rate.
void radian_frequency_grid(int32_t n, std::span<double> w);
