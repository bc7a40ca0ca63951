// Complex addition, multiplication and modulus, written out so that the arithmetic is
// exactly the textbook formula (std::complex may rescue infinities).
#include "response/complex.h"

#include <cmath>

void complex_add(const complex_value &a, const complex_value &b, complex_value &result) {
  result = {a.re + b.re, a.im + b.im};
}

void complex_mul(const complex_value &a, const complex_value &b, complex_value &result) {
  result = {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

double complex_modulus_beyond_range(const complex_value &value) {
  const double a = std::fabs(value.re);
  const double b = std::fabs(value.im);
  const double larger = a > b ? a : b;
  if (!std::isfinite(a) || !std::isfinite(b) || larger == 0.0) {
    return std::sqrt(value.re * value.re + value.im * value.im);
  }
  // Scaling by a power of two is exact, so the result is the formula's
  // value as if the squares had the range they need.
  const int exponent = std::ilogb(larger);
  const double re = std::ldexp(value.re, -exponent);
  const double im = std::ldexp(value.im, -exponent);
  return std::ldexp(std::sqrt(re * re + im * im), exponent);
}
