// The arithmetic of the unwrapping: multiples of pi as double-double
// offsets, a phase turned by one, the difference of two elements across
// different counts of half turns, and the jump test and its step. Shared by
// the sweep (unwrap.cpp) and the tests' reference passes, so that the two
// differ in their decisions' structure alone.
#pragma once

#include "response/double_double.h"
#include "response/grid.h"

#include <cmath>

namespace {

// m pi as a normalised double-double: m grid_pi exactly by two_prod (|m| <
// 2^31 keeps it in range), m pi_mid (pi - grid_pi, rounded) with an error
// below 2^-53 of itself.
inline double_double<double> half_turns_offset(double m) {
  const double_double<double> p = two_prod(m, grid_pi);
  return fast_two_sum(p.hi, p.lo + m * pi_mid);
}

// a + offset, rounded once but for the rounding of the low parts' sum
// (some 2^-53 of an ulp): the sum of the high parts is exact.
inline double add_offset(double a, double a_low, double_double<double> offset) {
  const double_double<double> s = two_sum(a, offset.hi);
  return s.hi + (s.lo + (a_low + offset.lo));
}

// (phi + m pi) - (before + m_before pi), rounded once, for the elements
// whose counts differ.
inline double difference_across_turns(double phi, double before, double m, double m_before) {
  const double_double<double> d = two_sum(phi, -before);
  return add_offset(d.hi, d.lo, half_turns_offset(m - m_before));
}

// d > threshold or d < -threshold (neither for NaN), threshold positive.
inline bool is_jump(double d, double threshold) { return std::fabs(d) > threshold; }

// The step of a jump d: -step above the threshold, +step below.
inline double jump_step(double d, double threshold, double step) {
  return d > threshold ? -step : step;
}

} // namespace
