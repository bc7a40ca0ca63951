// The plain-double peer of the benchmarks: the six lists of a filter
// computed the quick way in plain double (Horner's rule on blocks of 16
// points that the compiler vectorises, the phase unwrapped by one turn per
// step, the delays from the same values, the literal time recursion), as a
// careful hand-written program would. No error bound, no redo: it is the
// speed that exactness is measured against.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

// The six lists of one filter, n points each.
struct plain_lists {
  std::vector<double> magnitude;
  std::vector<double> phase;
  std::vector<double> phase_delay;
  std::vector<double> group_delay;
  std::vector<double> impulse;
  std::vector<double> step;
};

// From b[0..] and a[0..] in powers of z^-1, a[0] taken as 1 as the box does.
plain_lists plain_from_coefficients(std::span<const double> b, std::span<const double> a,
                                    int32_t n);

// From zeroes, poles (each root listed, conjugates too) and a gain.
plain_lists plain_from_roots(std::span<const std::complex<double>> zeroes,
                             std::span<const std::complex<double>> poles, double gain, int32_t n);

// The frequency half (plain_peer_frequency.cpp): e^{-jw} on the grid
// w_i = pi i / n, and per point the value of b and a and of k b[k] and
// k a[k]; then magnitude, raw phase arg B - arg A and group delay.
void plain_coefficient_frequency(std::span<const double> b, std::span<const double> a, int32_t n,
                                 plain_lists &out);
void plain_root_frequency(std::span<const std::complex<double>> zeroes,
                          std::span<const std::complex<double>> poles, double gain, int32_t n,
                          plain_lists &out);

// The time half (plain_peer_time.cpp, compiled without contraction so that
// these are the literal recursion's values): impulse and step in one loop.
void plain_step_and_impulse(std::span<const double> b, std::span<const double> a, plain_lists &out);
