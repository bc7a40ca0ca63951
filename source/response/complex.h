// Complex values as pairs of doubles, their sum, product and modulus. The
// plain textbook formulas: infinities and NaN pass through them with no
// special treatment; only the modulus guards against overflow and
// underflow of its squares.
#pragma once

#include "response/precision.h"

#include <cmath>

struct complex_value {
  double re;
  double im;
};

// result = a + b
void complex_add(const complex_value &a, const complex_value &b, complex_value &result);
// result = a * b
void complex_mul(const complex_value &a, const complex_value &b, complex_value &result);
// |value|, as the square root of re^2 + im^2: exactly that formula where
// the squares can neither overflow nor underflow, the same with both parts
// scaled by a power of two elsewhere (so 1e300 + 1e300j gives 1.414e300,
// not inf). A part that is not finite gives what the formula gives. The
// common case inline, the rest in complex_modulus_beyond_range.
double complex_modulus_beyond_range(const complex_value &value);
inline double complex_modulus(const complex_value &value) {
  const double a = std::fabs(value.re);
  const double b = std::fabs(value.im);
  const double larger = a > b ? a : b;
  if (larger > plain_range_low && larger < plain_range_high) {
    return std::sqrt(value.re * value.re + value.im * value.im);
  }
  return complex_modulus_beyond_range(value);
}
