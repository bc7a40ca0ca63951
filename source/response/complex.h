// Complex values as pairs of doubles, their sum, product and modulus. The
// plain textbook formulas: infinities and NaN pass through them with no
// special treatment.
#pragma once

struct complex_value {
  double re;
  double im;
};

// result = a + b
void complex_add(const complex_value &a, const complex_value &b, complex_value &result);
// result = a * b
void complex_mul(const complex_value &a, const complex_value &b, complex_value &result);
// |value|, as the square root of re^2 + im^2.
double complex_modulus(const complex_value &value);
