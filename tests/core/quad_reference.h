// What the error-bound tests of the grid evaluation share: values of a
// coefficient array at a grid point in 113-bit arithmetic (GCC's
// __float128), the distance of a computed value from them, the test
// filter's arrays and random ones, and the named cases of the tables.
#pragma once

#include "input/test_filter.h"
#include "response/complex.h"
#include "response/grid.h"

#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using quad = __float128;

struct quad_complex {
  quad re;
  quad im;
};

// sum c[k] e^{-j k w_i} by Horner's rule in 113-bit arithmetic on the
// 113-bit unit at the grid's own w_i: within some nc * 2^-110 of the sum of
// |c[k]|.
inline quad_complex exact_value(const std::vector<double> &c, int32_t i, int32_t n) {
  const quad w = grid_radian_frequency(i, n);
  const quad ur = cosq(w);
  const quad ui = -sinq(w);
  quad_complex r{c.back(), 0};
  for (std::size_t k = c.size() - 1; k-- > 0;) {
    r = {r.re * ur - r.im * ui + c[k], r.re * ui + r.im * ur};
  }
  return r;
}

inline double distance(const complex_value &v, const quad_complex &exact) {
  const quad dr = v.re - exact.re;
  const quad di = v.im - exact.im;
  return static_cast<double>(sqrtq(dr * dr + di * di));
}

inline double modulus(const quad_complex &v) {
  return static_cast<double>(sqrtq(v.re * v.re + v.im * v.im));
}

// c scaled by the power of two that brings its largest magnitude into
// [1, 2), as the evaluation hands arrays to its stages.
inline std::vector<double> scaled(std::vector<double> c) {
  double largest = 0.0;
  for (const double v : c) {
    largest = std::max(largest, std::fabs(v));
  }
  const int exponent = std::ilogb(largest);
  for (double &v : c) {
    v = std::ldexp(v, -exponent);
  }
  return c;
}

inline std::vector<double> test_denominator() {
  return {denominator_double.begin(), denominator_double.end()};
}
inline std::vector<double> test_numerator() {
  return {numerator_double.begin(), numerator_double.end()};
}

inline std::vector<double> random_coefficients(int count, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> c(static_cast<std::size_t>(count));
  for (double &v : c) {
    v = value(generator);
  }
  return c;
}

// A filter's array on a grid of n points.
struct bound_case {
  std::string name;
  std::vector<double> coefficients;
  int32_t n;
};

inline void PrintTo(const bound_case &c, std::ostream *os) { *os << c.name; }

// One point of such a grid.
struct threshold_case {
  std::string name;
  std::vector<double> coefficients;
  int32_t n;
  int32_t point;
};

inline void PrintTo(const threshold_case &c, std::ostream *os) { *os << c.name; }
