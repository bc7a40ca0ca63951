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

double complex_modulus(const complex_value &value) {
  return std::sqrt(value.re * value.re + value.im * value.im);
}
